"""The DVBSky S960 (0572:6831) with an m88ds3103 and a ts2022, as
dvb-usb-dvbsky, m88ds3103.c and ts2020.c of the 6.1 kernel speak to it.

The bridge takes no control requests of its own: dvbsky_usb_generic_rw sends
a command on bulk endpoint 0x01 and, when it wants an answer, reads it from
0x81 (dvb_usbv2_generic_rw_locked). The commands: 0x08 [address, length,
bytes...] an I2C write (answer 1 byte), 0x09 [write length, read length,
address, bytes...] an I2C write-then-read or read (answer: a status byte and
the data), 0x0e [port, value] a GPIO (port 0x80 powers the LNB,
dvbsky_usb_set_voltage), 0x37 / 0x36 the stream FIFO (dvbsky_stream_ctrl,
no answer), 0x10 the remote control (polling is disabled in the guest). The
MAC is in an EEPROM at 0x51, read from address 0x1e with a 16-bit address.

The m88ds3103 (I2C 0x68) runs a firmware the driver downloads once
(m88ds3103_init: 0xb2 = 1, the code to 0xb0 in 32-byte writes, 0xb2 = 0,
then 0xb9 reads its version); it tunes from what set_frontend writes (tuner
set through ts2020_set_params, symbol rate in 0x61..0x62 and the carrier
offset in 0x5e..0x5f at a 96 MHz clock, the system by its init table:
0x08 bit 2 set for DVB-S2) and starts at 0xb2 = 0. Lock: 0xd1 & 7 (DVB-S),
0x0d & 0x8f (DVB-S2); C/N from 0xff (DVB-S) or 0x8c..0x8e (DVB-S2). The
ts2022 (0x60) sits behind the demodulator's repeater, which m88ds3103_select
opens (0x03 = 0x11) for one transfer.

The driver waits for nothing after a tune; the core's zigzag sets the tune
again every 3 s while there is no lock (m88ds3103_get_tune_settings) and
leaves a lost lock to the chip (FE_CAN_RECOVER, no drift). Whether the chip's
firmware goes on acquiring after a tune is not knowable from the driver: it
is the model's parameter (--keeps-acquiring, --give-up-ms).
"""
import math

import stick_server
from stick_server import Bridge, Ds3000, Ts2020, config_descriptor, now

VENDOR, PRODUCT = 0x0572, 0x6831

# get_frontend's codes (m88ds3103_get_frontend).
DVBS_FEC_CODES = {'7/8': 0, '5/6': 1, '3/4': 2, '2/3': 3, '1/2': 4}
DVBS2_FEC_CODES = {'2/5': 2, '1/2': 3, '3/5': 4, '2/3': 5, '3/4': 6, '4/5': 7, '5/6': 8,
                   '8/9': 9, '9/10': 10}
DVBS2_MODULATIONS = {'QPSK': 0, '8PSK': 1, '16APSK': 2, '32APSK': 3}
FIRMWARE_VERSION = 0x3C  # what 0xb9 reads once the code runs (any non-zero)
# The AGC PWM the demodulator gives the tuner (0x3f): the ts2022 reads it as
# 104 x 16 - 670 = 994 mV (ts2020_get_tuner_gain).
AGC_PWM = 104


def ts2022_agc_term():
    v_agc = min(1600, max(600, AGC_PWM * 16 - 670))
    return v_agc * 176 // 100 * 10


class Ts2022(Ts2020):
    """The ts2022: id 0x83 once powered (reg 00 = 3), and the gains
    ts2020_read_tuner_gain turns into dB with the demodulator's AGC
    voltage: -(g1 x 2.65 + g2 x 3.38 + g3 x 2.85 + v_agc x 1.76 - 30) dB."""

    def __init__(self):
        Ts2020.__init__(self)
        self.gain_for = {}

    def read(self, reg):
        if reg == 0x00:
            return 0x83 if (self.regs[0x00] & 0x03) == 0x03 else self.regs[0x00] & 0x03
        if reg in (0x3D, 0x21, 0x66):
            self.set_gain_for(self.input_level())
        return self.regs[reg]

    def set_gain_for(self, level_dbm):
        key = round(level_dbm, 1)
        if key not in self.gain_for:
            need = -key * 1000 + 30000 - ts2022_agc_term()
            best, best_error = (15, 16, 6), None
            for g1 in range(16):
                for g2 in range(2, 17):
                    for g3 in range(7):
                        error = abs(g1 * 2650 + g2 * 3380 + g3 * 2850 - need)
                        if best_error is None or error < best_error:
                            best, best_error = (g1, g2, g3), error
            self.gain_for[key] = best
        g1, g2, g3 = self.gain_for[key]
        self.regs[0x3D] = g1
        self.regs[0x21] = g2
        self.regs[0x66] = g3 << 3


class M88ds3103(Ds3000):
    """The demodulator: the ds3000's register layout for frequency, offset
    and symbol rate at the same 96 MHz clock, its own firmware, system
    selection, figures and read-back."""

    def __init__(self, sky, tuner, events, args):
        Ds3000.__init__(self, sky, tuner, events, args)
        self.running = False
        self.gpio_lnb = False
        self.reset = False

    def configure(self, args):
        self.acquisition_s = args.acquisition_ms / 1000.0
        self.keeps_acquiring = args.keeps_acquiring == 'yes'
        self.give_up_s = args.give_up_ms / 1000.0
        self.locked_reported = False

    def carrier(self):
        c = Ds3000.carrier(self)
        if c is None:
            return None
        # The chip finds the FEC itself (set_frontend writes none); it
        # decodes only the rates and modulations of its system.
        if c['system'] == 'S':
            return c if c['modulation'] == 'QPSK' and c['fec'] in DVBS_FEC_CODES else None
        if c['modulation'] not in DVBS2_MODULATIONS or c['fec'] not in DVBS2_FEC_CODES:
            return None
        return c

    def input_level(self):
        if not self.sky.dish_on(now()):
            return -100.0
        near = self.sky.carrier_at(self.tuner.frequency_khz(), self.lnb)
        return near['level'] if near else -100.0

    def read(self, reg):
        if reg == 0x00:
            return 0xE0  # m88ds3103_probe: chip id 0x70 in bits 1..7
        if reg == 0xB9:
            return FIRMWARE_VERSION if self.running else 0x00
        if reg in (0xD1, 0x0D):
            return self.status_read(reg)
        if reg == 0xA1:
            return self.regs[0xA1] & ~0x40  # DiSEqC sent at once
        if reg == 0x3F:
            return AGC_PWM
        if reg == 0xF8:
            # DVB-S BER: the measurement is always ready, with no errors.
            return self.regs[0xF8] & ~0x10
        if reg in (0xF6, 0xF7):
            return 0x00
        if reg == 0xFF:
            # m88ds3103_read_status: 10 log10(0xff / 8) dB, three reads
            # averaged; at most 31 x 8 (14.9 dB).
            cn = self.figures()
            if cn <= 0:
                return 0
            return min(31, max(1, int(round(10 ** (cn / 10.0))))) * 8
        if reg in (0x8C, 0x8D, 0x8E):
            # 10 log10(signal / noise): signal 0x8e^2 / 2, noise the 14 bits
            # of 0x8d (13..6) and 0x8c (5..0), over 4.
            cn = self.figures()
            signal_reading = 0xFF
            if cn <= 0:
                raw = 0x3FFF
            else:
                noise = max(1, int(round((signal_reading * signal_reading >> 1) /
                                         10 ** (cn / 10.0))))
                raw = min(0x3FFF, noise << 2)
            if reg == 0x8E:
                return signal_reading
            if reg == 0x8C:
                return raw & 0x3F
            return (raw >> 6) & 0xFF
        c = self.locked() if reg in (0xE0, 0xE6, 0x7E, 0x89, 0xF2, 0x6D, 0x6E) else None
        if c is not None:
            return self.read_back(reg, c)
        return self.regs[reg]

    def read_back(self, reg, c):
        """What get_frontend reads for the carrier the chip locked."""
        if reg == 0xE0 or reg == 0x89:
            return 0x00  # no spectral inversion
        if reg == 0xE6:
            return DVBS_FEC_CODES.get(c['fec'], 0) << 5
        if reg == 0x7E:
            pilot = 0x20 if c.get('pilot') == 'on' or (
                c.get('pilot') != 'off' and c['modulation'] == '8PSK') else 0x00
            return DVBS2_MODULATIONS.get(c['modulation'], 0) << 6 | pilot | \
                DVBS2_FEC_CODES.get(c['fec'], 0)
        if reg == 0xF2:
            return 0x00  # roll-off 0.35
        # The symbol rate the chip recovered, at its 96 MHz clock.
        raw = int(round(c['sr'] * 65536 / stick_server.DS3000_SAMPLE_RATE_KHZ))
        return raw & 0xFF if reg == 0x6D else (raw >> 8) & 0xFF

    def write(self, reg, value):
        self.regs[reg] = value
        if reg == 0xB2 and value == 0x01 and not self.running:
            self.firmware_start = now()
        elif reg == 0xB2 and value == 0x00 and self.firmware_bytes and not self.running:
            # m88ds3103_init: 0xb2 = 1, the code to 0xb0, 0xb2 = 0.
            self.running = True
            self.events('m88ds3103 firmware %d bytes in %.0f ms' % (
                self.firmware_bytes, (now() - self.firmware_start) * 1000))
        elif reg == 0xB2 and value == 0x00 and self.running and self.reset:
            # m88ds3103_set_frontend ends with 0xb2 = 0: the chip starts, in
            # the system of the init table it was given (0x08: 0x03 for
            # DVB-S, 0x07 for DVB-S2; written only when the system changes).
            self.reset = False
            self.system = 'S2' if self.regs[0x08] & 0x04 else 'S'
            self.tune_start = now()
            self.locked_reported = False
            self.events('tune %s IF %d kHz %.0f kS/s LNB %s %s port %d' % (
                self.system, self.tuned_if_khz(), self.symbol_rate_ks(),
                '18V' if self.lnb['v18'] else '13V', 'tone' if self.lnb['tone'] else 'no tone',
                self.lnb['port']))
        if reg == 0x04 and value & 0x01:
            # m88ds3103_sleep (the frontend closed): the chip stops.
            self.tune_start = None
        if reg == 0x07 and value == 0x80:
            # The reset at the start of set_frontend.
            self.tune_start = None
            self.reset = True
        if reg == 0xA1:
            if (value & 0x07) == 0x07:
                length = ((value >> 3) & 0x07) + 1
                self.diseqc_message(self.regs[0xA3:0xA3 + length])
            elif value in (0x01, 0x02):
                self.events('burst %s' % ('A' if value == 0x02 else 'B'))
        if reg in (0xA1, 0xA2):
            self.set_tone()
        if reg == 0xA2:
            self.set_lnb()

    def set_lnb(self):
        """m88ds3103_set_voltage with the S960's polarities (lnb_hv_pol and
        lnb_en_pol 1): bit 1 set enables the LNB supply, bit 0 set is 13 V;
        the supply itself follows the bridge's GPIO 0x80."""
        powered = self.gpio_lnb and bool(self.regs[0xA2] & 0x02)
        if powered != self.lnb['powered']:
            self.lnb['powered'] = powered
            self.events('lnb power %s' % ('on' if powered else 'off'))
        if powered:
            v18 = not self.regs[0xA2] & 0x01
            if v18 != self.lnb['v18']:
                self.lnb['v18'] = v18
                self.events('lnb %s' % ('18V' if v18 else '13V'))


class Eeprom16:
    """The S960's EEPROM: a two-byte address, the MAC at 0x1e
    (dvbsky_read_mac_addr)."""
    ADDRESS = 0x51

    def __init__(self):
        self.data = bytearray(256)
        self.data[0x1E:0x24] = bytes([0x00, 0x17, 0x42, 0x09, 0x60, 0x01])
        self.address = 0

    def transfer(self, written, read_length):
        if len(written) >= 2:
            self.address = (written[0] << 8 | written[1]) & 0xFF
        out = bytes(self.data[(self.address + i) & 0xFF] for i in range(read_length))
        self.address = (self.address + read_length) & 0xFF
        return out


class S960Bridge(Bridge):
    """The S960's USB controller: commands on bulk 0x01, answers on 0x81."""

    VENDOR, PRODUCT = VENDOR, PRODUCT
    # Bulk 0x01 (commands), 0x81 (answers), 0x82 (the stream).
    CONFIG_DESCRIPTOR = config_descriptor((0x01, 0x81, 0x82))

    def __init__(self, demod, tuner, eeprom, events):
        Bridge.__init__(self, demod, tuner, eeprom, events)
        self.answer = b''
        self.gate_open = False

    def control(self, setup, data):
        # Only the standard requests of enumeration come on endpoint 0.
        return Bridge.control(self, setup, data)

    def i2c(self, address, written, read_length):
        """One I2C transfer (a write, then a read when read_length > 0)."""
        gate, self.gate_open = self.gate_open, False
        if address == M88ds3103.ADDRESS:
            if written:
                reg = written[0]
                if reg == 0xB0 and len(written) > 1:
                    self.demod.firmware(written[1:])
                else:
                    for i, byte in enumerate(written[1:]):
                        self.demod.write((reg + i) & 0xFF, byte)
                    # m88ds3103_select: the repeater open for the next transfer.
                    if reg == 0x03 and len(written) == 2 and written[1] == 0x11:
                        self.gate_open = True
                self.pointer = (address, reg)
            reg = self.pointer[1] if self.pointer[0] == address else 0
            return bytes(self.demod.read((reg + i) & 0xFF) for i in range(read_length))
        if address == Ts2022.ADDRESS:
            if not gate:
                return None
            if written:
                reg = written[0]
                for i, byte in enumerate(written[1:]):
                    self.tuner.write((reg + i) & 0xFF, byte)
                self.tuner_pointer = reg
            reg = getattr(self, 'tuner_pointer', 0)
            return bytes(self.tuner.read((reg + i) & 0xFF) for i in range(read_length))
        if address == Eeprom16.ADDRESS:
            return self.eeprom.transfer(written, read_length)
        return None

    def command(self, data):
        """One command of dvbsky_usb_generic_rw: the answer it leaves for 0x81."""
        if not data:
            return b''
        op = data[0]
        if op == 0x08 and len(data) >= 3:
            address, length = data[1], data[2]
            out = self.i2c(address, bytes(data[3:3 + length]), 0)
            return bytes([0x08 if out is not None else 0x00])
        if op == 0x09 and len(data) >= 4:
            write_length, read_length, address = data[1], data[2], data[3]
            out = self.i2c(address, bytes(data[4:4 + write_length]), read_length)
            if out is None:
                out = bytes([0xFF] * read_length)
            return bytes([0x08]) + out
        if op == 0x0E and len(data) >= 3:
            port, value = data[1], data[2]
            if port == 0x80:
                self.demod.gpio_lnb = bool(value)
                self.demod.set_lnb()
            return bytes([0x08])
        if op in (0x36, 0x37):
            return b''
        if op == 0x10:
            return bytes([0xFF, 0xFF])  # no key
        self.events('unknown bridge command %s' % ' '.join('%02X' % b for b in data[:8]))
        return b''

    def bulk(self, ep, direction, data, length):
        if ep == 0x01 and direction == stick_server.DIR_OUT:
            self.answer = self.command(data)
            return 0, b''
        if ep == 0x01 and direction == stick_server.DIR_IN:
            answer = self.answer[:length]
            return 0, answer + bytes(max(0, length - len(answer)))
        return None  # the stream (0x82): nothing comes


def s960(sky, events, args):
    tuner = Ts2022()
    return S960Bridge(M88ds3103(sky, tuner, events, args), tuner, Eeprom16(), events)


stick_server.STICKS['s960-m88ds3103'] = s960
