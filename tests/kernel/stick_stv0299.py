"""The DVBWorld DW2102 (04b4:2102) with an stv0299 and a Sharp z0194a tuner,
as dvb-usb-dw2102, stv0299.c and dvb-pll.c of the 6.1 kernel speak to it.

The bridge is an FX2 (the firmware download of dw2102_load_firmware, file
dvb-usb-dw2102.fw) whose I2C requests are dw2102_i2c_transfer's: a demod
register write is request 0xb2 with [0x2a, register, value], a register read
is request 0xb5 with the register in value (one request a byte, whatever the
address: the tuner's read is register 0's), the tuner's PLL bytes go as 0xb2
[0x2c, 5, 0xc0, four bytes] and the LNB voltage as 0xb2 [0x30, 1 for 18 V].
dw2102_load_firmware reads register 0 through 0xb5 after the download: 0xa1
makes the driver choose this I2C algorithm and the stv0299 frontend. The MAC
comes from request 0xb6 byte by byte (dw210x_read_mac_address).

The stv0299 (I2C 0x68) is told the inversion (0x0c bit 0), the FEC search
mask (0x31), the symbol rate ratio (0x1f..0x21) and a derotator reset
(0x22/0x23, the last write of stv0299_set_frontend, where the model starts
acquiring); the tuner (dvb-pll's Opera entry: a divider of 500 kHz steps) is
written only with the demod's I2C repeater open (0x05 bit 7,
stv0299_i2c_gate_ctrl). The driver reads VSTATUS 0x1b (0x80 carrier, 0x10
Viterbi, 0x08 sync, the FEC in bits 0..2), the AGC2 integrator 0x18/0x19, the
noise indicator 0x24/0x25, the BER count 0x1d/0x1e and the derotator
0x22/0x23. The LNB tone and DiSEqC go through 0x08 (mode) and 0x09 (FIFO),
0x0a telling the FIFO's state.

The chip is DVB-S only: a DVB-S2 carrier gives a carrier but no Viterbi lock.
The driver waits for nothing; the DVB core's zigzag moves the tuner by
drift steps and flips the inversion (stv0299_get_tune_settings). What the
driver cannot tell is the model's parameter: the derotator's capture range
(--capture-khz), the right inversion bit (--inversion-bit), whether the chip
goes on acquiring after a tune's first moments (--keeps-acquiring,
--give-up-ms).
"""
import struct

import stick_server
from stick_server import Bridge, Eeprom, now

VENDOR, PRODUCT = 0x04B4, 0x2102

STV0299_ID = 0xA1
MCLK_HZ = 88_000_000  # sharp_z0194a_config.mclk
PLL_STEP_KHZ = 500  # dvb_pll_opera1
# stv0299_set_FEC: the bit of 0x31 for each rate; stv0299_get_fec: the index
# VSTATUS bits 0..2 give for it.
FEC_BITS = {'1/2': 0x01, '2/3': 0x02, '3/4': 0x04, '5/6': 0x08, '7/8': 0x10}
FEC_INDEX = {'2/3': 0, '3/4': 1, '5/6': 2, '7/8': 3, '1/2': 4}
# VSTATUS (stv0299_read_status).
CF, VITERBI, SYNC = 0x80, 0x10, 0x08
# The noise indicator: the driver's figure is 3 x (0xffff - reg - 0xa100);
# the model's reading falls 0x400 a dB of C/N below 0xffff - 0xa100 (a model
# choice: the driver gives its figure no unit).
NOISE_PER_DB = 0x400
NOISE_FLOOR_DBM = -90.0  # the LNB's noise at the IF: enough for SIGNAL


class Stv0299:
    ADDRESS = 0x68

    def __init__(self, sky, events, args):
        self.sky = sky
        self.events = events
        self.regs = [0] * 256
        self.regs[0x00] = STV0299_ID
        self.pll = [0, 0, 0, 0]
        self.pll_written = False
        self.lnb = {'powered': True, 'v18': False, 'tone': False, 'port': 0}
        self.tune_start = None
        self.locked_reported = False
        self.diseqc_bytes = []
        self.configure(args)

    def configure(self, args):
        self.acquisition_s = args.acquisition_ms / 1000.0
        self.keeps_acquiring = args.keeps_acquiring == 'yes'
        self.give_up_s = args.give_up_ms / 1000.0
        self.capture_khz = args.capture_khz
        self.inversion_bit = args.inversion_bit
        self.locked_reported = False

    # --- What the driver set ---------------------------------------------
    def pll_khz(self):
        return ((self.pll[0] & 0x7F) << 8 | self.pll[1]) * PLL_STEP_KHZ

    def symbol_rate_ks(self):
        """stv0299_set_symbolrate: ratio = (rate << 20) / mclk << 4 in
        0x1f..0x21 (the low nibble of 0x21 unused)."""
        ratio = self.regs[0x1F] << 16 | self.regs[0x20] << 8 | (self.regs[0x21] & 0xF0)
        return ratio / 16.0 * MCLK_HZ / (1 << 20) / 1000.0

    def asleep(self):
        return bool(self.regs[0x02] & 0x80)  # stv0299_sleep: 0x02 = 0xb0

    # --- What the chip makes of the sky ----------------------------------
    def nearest(self, if_khz):
        """The carrier the LNB and switch put nearest this IF, with its offset
        from it in kHz, if the dish is on and one covers the IF."""
        lnb = self.lnb
        if not lnb['powered'] or not self.sky.dish_on(now()):
            return None, 0
        lof = 10600 if lnb['tone'] else 9750
        best, offset = None, 0
        for c in self.sky.carriers:
            if c['port'] and c['port'] != lnb['port']:
                continue
            if c['pol'] != ('H' if lnb['v18'] else 'V'):
                continue
            if (c['mhz'] >= 11700) != lnb['tone']:
                continue
            off = (c['mhz'] - lof) * 1000 - if_khz
            if abs(off) <= c['sr'] / 2 and (best is None or abs(off) < abs(offset)):
                best, offset = c, off
        return best, offset

    def input_level(self):
        if self.tune_start is None:
            return NOISE_FLOOR_DBM
        c, _ = self.nearest(self.pll_khz())
        return c['level'] if c else NOISE_FLOOR_DBM

    def state(self):
        """(VSTATUS bits, the carrier, its offset from the PLL in kHz)."""
        if self.tune_start is None or self.asleep():
            return 0, None, 0
        at = now()
        c, offset = self.nearest(self.pll_khz())
        if c is None or abs(offset) > self.capture_khz:
            return 0, None, 0
        if abs(self.symbol_rate_ks() - c['sr']) > c['sr'] * 0.03 or c['modulation'] != 'QPSK':
            return 0, None, 0
        on = self.sky.on_since(at)
        since = max(self.tune_start, on)
        # A chip that stops acquiring finds a carrier only in its tune's
        # first moments: one that came later waits for the next tune.
        if not self.keeps_acquiring and since > self.tune_start + self.give_up_s:
            return 0, None, 0
        if at - since < self.acquisition_s:
            return 0, None, 0
        bits = CF
        # The Viterbi decoder needs the system, a rate in the search mask
        # and the spectrum the right way round.
        if c['system'] == 'S' and self.regs[0x31] & FEC_BITS.get(c['fec'], 0) and \
                (self.regs[0x0C] & 1) == self.inversion_bit:
            bits |= VITERBI | SYNC | FEC_INDEX[c['fec']]
        return bits, c, offset

    def report(self, bits):
        locked = (bits & 0x98) == 0x98
        if locked and not self.locked_reported:
            self.events('lock S %d kHz %d kS/s after %.0f ms' % (
                self.pll_khz(), self.symbol_rate_ks(), (now() - self.tune_start) * 1000))
        elif not locked and self.locked_reported:
            self.events('lock lost')
        self.locked_reported = locked

    # --- Registers ---------------------------------------------------------
    def read(self, reg):
        if reg != 0x0A:
            self.end_diseqc()
        if reg == 0x00:
            return STV0299_ID
        if reg == 0x0A:
            return 0x02  # the DiSEqC FIFO idle and empty: sent at once
        if reg in (0x18, 0x19):
            # AGC2: the driver's strength is (0xffff - agc) x 5 / 4; the
            # model's falls linearly from 0xffff at -20 dBm to 0 at -100.
            level = max(-100.0, min(-20.0, self.input_level()))
            strength = int(round((level + 100.0) / 80.0 * 0xFFFF))
            agc = 0xFFFF - strength * 4 // 5
            return agc >> 8 if reg == 0x18 else agc & 0xFF
        if reg == 0x1B:
            bits, _, _ = self.state()
            self.report(bits)
            return bits
        if reg in (0x1D, 0x1E):
            # The error count (errmode BER): some at the model's C/N, all
            # bits in error without a lock.
            bits, c, _ = self.state()
            count = int(0x800 * 10 ** (-c['cn'] / 10.0)) if bits & VITERBI else 0xFFFF
            return count >> 8 if reg == 0x1D else count & 0xFF
        if reg in (0x22, 0x23):
            # The derotator: where the carrier is from the tuner, in
            # mclk / 65536 Hz steps (stv0299_get_frontend).
            bits, _, offset = self.state()
            steps = int(round(offset * 1000.0 / (MCLK_HZ >> 16))) if bits & CF else 0
            steps &= 0xFFFF
            return steps >> 8 if reg == 0x22 else steps & 0xFF
        if reg in (0x24, 0x25):
            bits, c, _ = self.state()
            noise = 0xFFFF
            if bits & CF:
                noise = 0xFFFF - 0xA100 - int(round(c['cn'] * NOISE_PER_DB))
            return noise >> 8 if reg == 0x24 else noise & 0xFF
        if reg == 0x1A:
            return 0x00  # no timing offset: the rate as set
        return self.regs[reg]

    def write(self, reg, value):
        if reg != 0x09:
            self.end_diseqc()
        self.regs[reg] = value
        if reg == 0x23 and self.pll_written:
            # stv0299_set_frontend's last write: the derotator reset after the
            # tuner, FEC and rate: the acquisition starts here. (The init
            # table writes it too, before any tuner setting.)
            self.pll_written = False
            self.tune_start = now()
            self.locked_reported = False
            self.events('tune S IF %d kHz %.0f kS/s inversion %d FEC mask %02x LNB %s %s port %d' % (
                self.pll_khz(), self.symbol_rate_ks(), self.regs[0x0C] & 1, self.regs[0x31],
                '18V' if self.lnb['v18'] else '13V', 'tone' if self.lnb['tone'] else 'no tone',
                self.lnb['port']))
        elif reg == 0x08:
            # Mode bits 0..1: 3 the continuous tone (stv0299_set_tone), 2 off
            # or a burst's or message's modulation; bit 2 the FIFO's messages.
            tone = (value & 0x03) == 0x03
            if tone != self.lnb['tone']:
                self.lnb['tone'] = tone
                self.events('tone %s' % ('on' if tone else 'off'))
        elif reg == 0x09:
            mode = self.regs[0x08] & 0x07
            if mode == 0x06:
                self.diseqc_bytes.append(value)
            elif mode == 0x02:
                # stv0299_send_diseqc_burst: 0x00 for A, 0xff for B.
                self.events('burst %s' % ('A' if value == 0x00 else 'B'))

    def end_diseqc(self):
        """A message ends when the driver turns to anything but the FIFO."""
        if not self.diseqc_bytes:
            return
        message, self.diseqc_bytes = self.diseqc_bytes, []
        self.events('diseqc %s' % ' '.join('%02X' % b for b in message))
        if len(message) == 4 and message[1] == 0x10 and message[2] == 0x38 and \
                message[0] in (0xE0, 0xE1):
            port = ((message[3] >> 2) & 0x03) + 1
            if port != self.lnb['port']:
                self.lnb['port'] = port
                self.events('switch port %d' % port)

    def tuner(self, data):
        """The PLL's four bytes, through the repeater."""
        if not self.regs[0x05] & 0x80:
            self.events('tuner write with the repeater closed')
            return
        self.pll = list(data[:4])
        self.pll_written = True


class Dw2102Bridge(Bridge):
    """The DW2102's FX2 with dw2102_i2c_transfer's requests.

    On 6.1 dvb_usb_device_init copies the device's properties before the
    firmware download, in which dw2102_load_firmware picks this I2C
    algorithm and the Opera tuner: the first probe after the module loads
    keeps the si21xx I2C path and attaches no tuner, and the frontend it
    makes would tune nothing (and its disconnect oopses). A probe after one
    that picked them gets both. With --fail-first-upload the FX2 stalls the
    first code block, so that probe picks them and ends cleanly (the download
    fails, nothing is bound), and the server plugs the stick in again."""

    VENDOR, PRODUCT = VENDOR, PRODUCT

    def __init__(self, demod, eeprom, events, fail_first_upload):
        Bridge.__init__(self, demod, None, eeprom, events)
        self.fail_upload = fail_first_upload
        self.failed_at = None
        self.last_request = now()

    def replug_due(self):
        # The failed probe's last requests (its register checks, 100 ms
        # sleep) are over once the bus has been quiet for a second.
        if self.failed_at is None or now() - self.last_request <= 1.0:
            return False
        self.failed_at = None
        return True

    def control(self, setup, data):
        request_type, request, value, index, length = struct.unpack('<BBHHH', setup)
        self.last_request = now()
        if request == 0xA0 and value not in (0xE600, 0x7F92) and self.fail_upload:
            self.fail_upload = False
            self.failed_at = now()
            self.events('fx2 upload stalled (first plug)')
            return -stick_server.EPIPE, b''
        if request_type & 0x60 == 0 or request in (0xA0, 0xB8):
            return Bridge.control(self, setup, data)
        if request == 0xB5:
            # A register read: its value, then a byte the driver drops.
            return 0, bytes([self.demod.read(value & 0xFF), 0])[:length]
        if request == 0xB2:
            kind = data[0] if data else None
            if kind == 0x2A and len(data) >= 3:
                self.demod.write(data[1], data[2])
            elif kind == 0x2C and len(data) >= 7 and data[2] == 0xC0:
                self.demod.tuner(data[3:7])
            elif kind == 0x30 and len(data) >= 2:
                # dw210x_set_voltage sends its command's first byte only, so
                # 13 V and off look the same here.
                v18 = data[1] == 0x01
                if v18 != self.demod.lnb['v18']:
                    self.demod.lnb['v18'] = v18
                self.events('lnb %s' % ('18V' if v18 else '13V'))
            return 0, b''
        if request == 0xB6:
            # dw210x_read_mac_address: EEPROM byte `index`.
            return 0, bytes([self.eeprom.read(index), 0])[:length]
        if request in (0xBF, 0xB9):
            # dw2102_load_firmware's "init registers" for the DW2102.
            return 0, bytes(length) if request_type & 0x80 else b''
        return Bridge.control(self, setup, data)


def dw2102(sky, events, args):
    eeprom = Eeprom()
    # dw210x_read_mac_address takes the MAC from bytes 8..13.
    eeprom.data[8:14] = bytes([0x00, 0x18, 0x42, 0x21, 0x02, 0x01])
    return Dw2102Bridge(Stv0299(sky, events, args), eeprom, events,
                        args.fail_first_upload == 'yes')


def add_arguments(parser):
    parser.add_argument('--fail-first-upload', choices=('yes', 'no'), default='no')
    parser.add_argument('--capture-khz', type=int, default=1000)
    parser.add_argument('--inversion-bit', type=int, choices=(0, 1), default=1)


stick_server.STICKS['dw2102-stv0299'] = dw2102
