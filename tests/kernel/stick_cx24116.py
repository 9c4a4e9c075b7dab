"""The DVBWorld DW2104 (04b4:2104) with a cx24116, as dvb-usb-dw2102 and
cx24116.c of the 6.1 kernel speak to it.

The bridge is the S660's FX2 (the same firmware download, the same remote
control request) with the I2C protocol of dw2104_i2c_transfer: a write is
request 0xc2 with [address << 1, length, bytes...], a read is request 0xc3
with value (address << 1) + 1 and answers two bytes before the data, and the
register a read starts at is the one the write before it named (cx24116_readreg
writes [reg] and then reads one byte). The LNB voltage is the bridge's
(dw210x_set_voltage: 0xb2 [0x30, 1 for 18 V]); the MAC comes from request
0xb6 byte by byte (dw210x_read_mac_address).

The cx24116 (I2C 0x55) tunes itself: its firmware takes commands through a
mailbox (cx24116_cmd_execute: arguments in registers 0x00.., 1 to 0x1f, which
reads 0 once done) and reports in 0x9d (status bits), 0x9e (AGC), 0xd5/0xa3
(Es/N0 in 0.1 dB) and 0x96 (the firmware version).

What the driver cannot tell, the model takes as a parameter: whether the chip
goes on acquiring after the driver's loop (--keeps-acquiring, --give-up-ms),
and whether its firmware raises CARRIER (with an Es/N0 reading) for a carrier
of the other system, e.g. a DVB-S2 carrier tried as DVB-S
(--carrier-other-system).
"""
import struct

import stick_server
from stick_server import Bridge, Eeprom, now

VENDOR, PRODUCT = 0x04B4, 0x2104

# cx24116.c: status bits of 0x9d (CX24116_HAS_*).
HAS_SIGNAL, HAS_CARRIER, HAS_VITERBI, HAS_SYNCLOCK = 0x01, 0x02, 0x04, 0x08
# The firmware version the model reports to CMD_UPDFWVERS (printed by
# cx24116_load_firmware, checked by nothing).
FIRMWARE_VERSION = (1, 23, 86, 1)

# CX24116_MODFEC_MODES: the value of argument 7 (low 6 bits) for each setting,
# and for DVB-S the bit of argument 13 (the FEC search mask) of each rate.
DVBS_VALS = {0x2E: '1/2', 0x2F: '2/3', 0x30: 'auto', 0x31: '5/6', 0x32: '7/8'}
DVBS_MASK_BITS = {'1/2': 0x02, '2/3': 0x04, '3/4': 0x08, '5/6': 0x20, '7/8': 0x80}
DVBS2_VALS = {
    0x04: ('QPSK', '1/2'), 0x05: ('QPSK', '3/5'), 0x06: ('QPSK', '2/3'), 0x07: ('QPSK', '3/4'),
    0x08: ('QPSK', '4/5'), 0x09: ('QPSK', '5/6'), 0x0A: ('QPSK', '8/9'), 0x0B: ('QPSK', '9/10'),
    0x0C: ('8PSK', '3/5'), 0x0D: ('8PSK', '2/3'), 0x0E: ('8PSK', '3/4'), 0x0F: ('8PSK', '5/6'),
    0x10: ('8PSK', '8/9'), 0x11: ('8PSK', '9/10'),
}
PILOT_ON = 0x40  # CX24116_PILOT_ON in argument 7

CMD_SET_VCO, CMD_TUNEREQUEST, CMD_MPEGCONFIG, CMD_TUNERINIT = 0x10, 0x11, 0x13, 0x14
CMD_BANDWIDTH, CMD_GETAGC, CMD_LNBCONFIG, CMD_LNBSEND = 0x15, 0x19, 0x20, 0x21
CMD_LNBDCLEVEL, CMD_SET_TONE, CMD_UPDFWVERS, CMD_TUNERSLEEP = 0x22, 0x23, 0x35, 0x36


def carrier_pilot(c):
    """A DVB-S2 carrier's pilots: as its row says, else what the driver tries
    first with PILOT_AUTO (on for 8PSK, off for QPSK)."""
    if c.get('pilot') in ('on', 'off'):
        return c['pilot'] == 'on'
    return c['modulation'] == '8PSK'


class Cx24116:
    """The demodulator and its built-in tuner, from what cx24116.c writes and
    reads."""
    ADDRESS = 0x55

    def __init__(self, sky, events, args):
        self.sky = sky
        self.events = events
        self.regs = [0] * 256
        self.configure(args)
        # The DW2104 powers the LNB itself; the bridge picks 13 or 18 V.
        self.lnb = {'powered': True, 'v18': False, 'tone': False, 'port': 0}
        self.firmware_bytes = 0
        self.firmware_start = None
        self.running = False  # reg 0x20 reads 0 once the firmware runs
        self.asleep = False
        self.tuned = None  # the last tune command: kHz, kS/s, system, setting
        self.tune_start = None
        self.locked_reported = False
        self.mailbox = 0

    def configure(self, args):
        self.acquisition_s = args.acquisition_ms / 1000.0
        self.keeps_acquiring = args.keeps_acquiring == 'yes'
        self.give_up_s = args.give_up_ms / 1000.0
        self.other_system = args.carrier_other_system == 'yes'
        self.locked_reported = False

    # --- What the chip makes of the sky ------------------------------------
    def carrier(self, at):
        """The carrier at the tuned frequency within the command's search
        range (CX24116_SEARCH_RANGE_KHZ, 5 MHz, as the sky's capture range)
        and of the tuned symbol rate (a few per cent), if the dish is on."""
        t = self.tuned
        if t is None or self.asleep or not self.sky.dish_on(at):
            return None
        c = self.sky.carrier_at(t['khz'], self.lnb)
        if c is None or abs(t['ks'] - c['sr']) > c['sr'] * 0.03:
            return None
        return c

    def matches(self, c):
        """Whether the tune's setting is the carrier's: DVB-S within the FEC
        search mask (argument 13), DVB-S2 exactly its modulation, rate and
        pilot (no automatic detection in DVB-S2 mode)."""
        t = self.tuned
        if t['system'] != c['system'] or c['modulation'] not in ('QPSK', '8PSK'):
            return False
        if t['system'] == 'S':
            return c['modulation'] == 'QPSK' and \
                bool(t['mask'] & DVBS_MASK_BITS.get(c['fec'], 0))
        return t['setting'] == (c['modulation'], c['fec']) and t['pilot'] == carrier_pilot(c)

    def since(self, at):
        """Since when the chip has had the signal: the tune command, or the
        dish's arrival after it; None while it is off the satellite."""
        on = self.sky.on_since(at)
        return None if on is None else max(self.tune_start, on)

    def searching(self, at):
        """Whether the firmware is still acquiring: after the tune command,
        and when the signal came later, only while it goes on acquiring."""
        since = self.since(at)
        if since is None:
            return False
        return self.keeps_acquiring or since <= self.tune_start + self.give_up_s

    def state(self):
        """(status bits, Es/N0 in 0.1 dB)."""
        if self.tuned is None or self.asleep:
            return 0, 0
        # The AGC settles on whatever is at the IF, LNB noise included.
        bits = HAS_SIGNAL
        # One moment for every question: the dish may move meanwhile.
        at = now()
        c = self.carrier(at)
        if c is None or not self.searching(at):
            return bits, 0
        if c['system'] != self.tuned['system'] and not self.other_system:
            return bits, 0
        # The carrier is recovered (for DVB-S2 the frame header, alike for
        # every setting) and its Es/N0 measured, locked or not.
        bits |= HAS_CARRIER
        esno = int(round(c['cn'] * 10))
        if self.matches(c) and at - self.since(at) >= self.acquisition_s:
            bits |= HAS_VITERBI | HAS_SYNCLOCK
        return bits, esno

    def input_level(self):
        """dBm at the tuned frequency: a carrier there whatever the setting,
        else noise."""
        if self.tuned is None or not self.sky.dish_on(now()):
            return -100.0
        c = self.sky.carrier_at(self.tuned['khz'], self.lnb)
        return c['level'] if c else -100.0

    # --- Registers ---------------------------------------------------------
    def read(self, reg):
        if reg == 0xFF:
            return 0x05  # cx24116_attach: (0xff << 8 | 0xfe) == 0x0501
        if reg == 0xFE:
            return 0x01
        if reg == 0x20:
            # cx24116_firmware_ondemand: > 0 until the firmware runs.
            return 0x00 if self.running else 0x01
        if reg == 0x1F:
            return 0x00  # cx24116_cmd_execute: every command done at once
        if reg == 0x96:
            return self.mailbox
        if reg == 0xBC:
            return 0x20  # cx24116_wait_for_lnb: the LNB is ready
        if reg == 0x9D:
            bits, _ = self.state()
            self.report(bits)
            return (self.regs[0x9D] & 0xC0) | bits
        if reg in (0xD5, 0xA3):
            # cx24116_read_snr_esno: 0xa3 << 8 | 0xd5 is Es/N0 in 0.1 dB;
            # cx24116_read_snr_pct takes 0xd5 alone.
            _, esno = self.state()
            return (esno >> 8) & 0xFF if reg == 0xA3 else esno & 0xFF
        if 0xC6 <= reg <= 0xCB:
            return 0x00  # BER and uncorrected blocks
        return self.regs[reg]

    def report(self, bits):
        locked = bool(bits & HAS_SYNCLOCK)
        if locked and not self.locked_reported:
            t = self.tuned
            self.events('lock %s %d kHz %d kS/s after %.0f ms' % (
                t['system'], t['khz'], t['ks'], (now() - self.tune_start) * 1000))
        elif not locked and self.locked_reported:
            self.events('lock lost')
        self.locked_reported = locked

    def write(self, reg, value):
        self.regs[reg] = value
        if reg == 0x1F and value == 0x01:
            self.execute(self.regs[0x00:0x1F])
        elif reg == 0xF8 and value == 0x06 and self.firmware_bytes and not self.running:
            # cx24116_load_firmware: F4 = 0x10, F0 = 0, F8 = 6 after the code.
            self.running = True
            self.events('cx24116 firmware %d bytes in %.0f ms' % (
                self.firmware_bytes, (now() - self.firmware_start) * 1000))

    def firmware(self, data):
        if self.firmware_start is None:
            self.firmware_start = now()
        self.firmware_bytes += len(data)

    def execute(self, a):
        command = a[0]
        if command == CMD_TUNEREQUEST:
            self.tune(a)
        elif command == CMD_UPDFWVERS:
            self.mailbox = FIRMWARE_VERSION[a[1] & 3]
        elif command == CMD_GETAGC:
            # cx24116_read_signal_strength: (0x9d & 0xc0) | 0x9e << 6 is the
            # gain, the strength 0 minus it. The model's gain falls linearly
            # from 0x3fc0 at -100 dBm to 0x0040 at -20 dBm.
            level = max(-100.0, min(-20.0, self.input_level()))
            gain = int(round(0x40 + (-20.0 - level) / 80.0 * (0x3FC0 - 0x40)))
            self.regs[0x9E] = (gain >> 6) & 0xFF
            self.regs[0x9D] = (self.regs[0x9D] & 0x3F) | (gain & 0xC0)
        elif command == CMD_SET_TONE:
            # Every command is logged: the stick stays plugged in from one
            # scenario to the next, so a setting may arrive unchanged.
            self.lnb['tone'] = a[3] == 0x01
            self.events('tone %s' % ('on' if self.lnb['tone'] else 'off'))
        elif command == CMD_LNBDCLEVEL:
            self.events('cx24116 lnb dc level %s' % ('18V' if a[1] else '13V'))
        elif command == CMD_LNBSEND:
            self.diseqc(a)
        elif command == CMD_TUNERSLEEP:
            self.asleep = a[1] == 1
        # CMD_SET_VCO, CMD_MPEGCONFIG, CMD_TUNERINIT, CMD_BANDWIDTH and
        # CMD_LNBCONFIG set the chip up and change nothing the model shows.

    def tune(self, a):
        """cx24116_set_frontend's CMD_TUNEREQUEST: frequency in kHz (1..3),
        symbol rate in kS/s (4..5), inversion (6), setting and pilot (7),
        search range (8..9), roll-off (12), DVB-S FEC mask (13)."""
        khz = a[1] << 16 | a[2] << 8 | a[3]
        ks = a[4] << 8 | a[5]
        val = a[7] & 0x3F
        if val in DVBS_VALS:
            system, setting = 'S', DVBS_VALS[val]
        else:
            system, setting = 'S2', DVBS2_VALS.get(val, ('?', '?'))
        self.tuned = {'khz': khz, 'ks': ks, 'system': system, 'setting': setting,
                      'pilot': bool(a[7] & PILOT_ON), 'mask': a[13]}
        self.tune_start = now()
        self.locked_reported = False
        name = setting if system == 'S' else '%s %s pilot %s' % (
            setting[0], setting[1], 'on' if self.tuned['pilot'] else 'off')
        self.events('tune %s %s IF %d kHz %d kS/s LNB %s %s port %d' % (
            system, name, khz, ks, '18V' if self.lnb['v18'] else '13V',
            'tone' if self.lnb['tone'] else 'no tone', self.lnb['port']))

    def diseqc(self, a):
        """CMD_LNBSEND: the message (length in 5, bytes from 6), then the
        burst of argument 1 (cx24116_send_diseqc_msg derives it from a
        committed switch command)."""
        message = a[6:6 + a[5]]
        self.events('diseqc %s' % ' '.join('%02X' % b for b in message))
        if len(message) == 4 and message[1] == 0x10 and message[2] == 0x38 and \
                message[0] in (0xE0, 0xE1):
            self.lnb['port'] = ((message[3] >> 2) & 0x03) + 1
            self.events('switch port %d' % self.lnb['port'])
        self.events('burst %s' % ('B' if a[1] else 'A'))


class Dw2104Bridge(Bridge):
    """The DW2104's FX2: the S660 bridge's firmware download and remote
    control, with dw2104_i2c_transfer's I2C requests."""

    VENDOR, PRODUCT = VENDOR, PRODUCT

    def __init__(self, demod, eeprom, events):
        Bridge.__init__(self, demod, None, eeprom, events)
        self.read_from = {}  # I2C address -> the register its next read starts at

    def chip(self, address):
        if address == Cx24116.ADDRESS:
            return self.demod
        return None

    def control(self, setup, data):
        request_type, request, value, index, length = struct.unpack('<BBHHH', setup)
        if request_type & 0x60 == 0 or request in (0xA0, 0xB8):
            return Bridge.control(self, setup, data)
        if request == 0xC2:
            # [address << 1, length, register, bytes...]; the firmware in 16-byte
            # pieces each led by register 0xf7 (and its length byte capped).
            address = data[0] >> 1
            chip = self.chip(address)
            if chip is None or len(data) < 3:
                return 0, b''
            reg = data[2]
            if address == Cx24116.ADDRESS and reg == 0xF7:
                chip.firmware(data[3:])
                return 0, b''
            self.read_from[address] = reg
            for i, byte in enumerate(data[3:]):
                chip.write((reg + i) & 0xFF, byte)
            return 0, b''
        if request == 0xC3:
            # Two bytes, then the registers from the one last named.
            address = value >> 1
            chip = self.chip(address)
            reg = self.read_from.get(address, 0)
            out = bytes((chip.read((reg + i) & 0xFF) if chip else 0xFF)
                        for i in range(max(0, length - 2)))
            return 0, bytes(2) + out
        if request == 0xB2:
            # dw2104_i2c_transfer's DW2102_VOLTAGE_CTRL: [0x30, 1 for 18 V].
            if data[:1] == b'\x30':
                self.demod.lnb['v18'] = data[1] == 0x01
                self.events('lnb %s' % ('18V' if self.demod.lnb['v18'] else '13V'))
            return 0, b''
        if request == 0xB6:
            # dw210x_read_mac_address: EEPROM byte `index`.
            return 0, bytes([self.eeprom.read(index), 0])[:length]
        if request in (0xC4, 0xBF):
            # dw2102_load_firmware's "init registers" for the DW2104.
            return 0, b''
        return Bridge.control(self, setup, data)


def dw2104(sky, events, args):
    eeprom = Eeprom()
    # dw210x_read_mac_address takes the MAC from bytes 8..13.
    eeprom.data[8:14] = bytes([0x00, 0x18, 0x42, 0x21, 0x04, 0x01])
    return Dw2104Bridge(Cx24116(sky, events, args), eeprom, events)


def add_arguments(parser):
    parser.add_argument('--carrier-other-system', choices=('yes', 'no'), default='yes')


stick_server.STICKS['dw2104-cx24116'] = dw2104
