#!/usr/bin/python3
"""A USB receiver stick served over USB/IP, for the guest of `make test-kernel`.

The stick is a TeVii S660 (9022:d660) as the kernel's dvb-usb-dw2102 module
speaks to it: an FX2 bridge taking vendor control requests, with a ds3000
demodulator (I2C 0x68) and a ts2020 tuner (0x60, behind the demodulator's
gate) and an EEPROM (0x50) on its I2C bus. Behind the tuner is one sky: the
carriers of a satellite and a dish whose pointing follows a script.

Run as root inside the guest, with vhci-hcd loaded: the server makes a
socket pair, hands one end to the kernel through vhci's sysfs `attach` file
and answers the kernel's USB/IP requests (CMD_SUBMIT, CMD_UNLINK) on the
other until the kernel lets go or the server is stopped (SIGTERM detaches).

The register meanings come from the 6.1 driver sources: dw2102.c
(s6x0_i2c_transfer, dw2102_load_firmware, s660 properties), ds3000.c and
ts2020.c. Where the driver cannot tell what the chip does (does the ds3000 go
on acquiring after the driver's 30 x 10 ms loop), the model takes a parameter.

The dish follows --pointing from the start and SIGUSR1 (onto the
satellite) and SIGUSR2 (away) after it.

Every change of what the chip was told, and every lock it reports, is written
as a line to the --events file, so a scenario can see DiSEqC and LNB
settings arrive and when the chip locked.
"""
import argparse
import errno
import os
import select
import signal
import socket
import struct
import sys
import time

# The sticks' own files (stick_*.py beside this one) import this module by
# name: the script run as __main__ is that module.
sys.modules.setdefault('stick_server', sys.modules[__name__])

VENDOR, PRODUCT = 0x9022, 0xD660

# USB/IP (Documentation/usb/usbip_protocol.rst): 48-byte big-endian headers.
CMD_SUBMIT, CMD_UNLINK, RET_SUBMIT, RET_UNLINK = 1, 2, 3, 4
DIR_OUT, DIR_IN = 0, 1
ECONNRESET, EPIPE = 104, 32
USB_SPEED_HIGH = 3

# ds3000.c
DS3000_SAMPLE_RATE_KHZ = 96000
DVBS_SNR_TAB = [0x0000, 0x1B13, 0x2AEA, 0x3627, 0x3EDE, 0x45FE, 0x4C03, 0x513A, 0x55D4, 0x59F2,
                0x5DAB, 0x6111, 0x6431, 0x6717, 0x69C9, 0x6C4E, 0x6EAC, 0x70E8, 0x7304, 0x7505]
DVBS2_SNR_TAB = [
    0x0000, 0x0BC2, 0x12A3, 0x1785, 0x1B4E, 0x1E65, 0x2103, 0x2347, 0x2546, 0x2710, 0x28AE,
    0x2A28, 0x2B83, 0x2CC5, 0x2DF1, 0x2F09, 0x3010, 0x3109, 0x31F4, 0x32D2, 0x33A6, 0x3470,
    0x3531, 0x35EA, 0x369B, 0x3746, 0x37EA, 0x3888, 0x3920, 0x39B3, 0x3A42, 0x3ACC, 0x3B51,
    0x3BD3, 0x3C51, 0x3CCB, 0x3D42, 0x3DB6, 0x3E27, 0x3E95, 0x3F00, 0x3F68, 0x3FCF, 0x4033,
    0x4094, 0x40F4, 0x4151, 0x41AC, 0x4206, 0x425E, 0x42B4, 0x4308, 0x435B, 0x43AC, 0x43FC,
    0x444A, 0x4497, 0x44E2, 0x452D, 0x4576, 0x45BD, 0x4604, 0x4649, 0x468E, 0x46D1, 0x4713,
    0x4755, 0x4795, 0x47D4, 0x4813, 0x4851, 0x488D, 0x48C9, 0x4904, 0x493F, 0x4978, 0x49B1,
    0x49E9, 0x4A20, 0x4A57]
# ts2020.c
TS2020_XTAL_KHZ = 27000
TS2020_FREQUENCY_DIV_KHZ = 1146000  # s660_ts2020_config


def now():
    return time.monotonic()


class Sky:
    """Carriers (frequency at the dish in MHz, polarisation, symbol rate,
    system, modulation, FEC, C/N, level, DiSEqC port) and the dish's pointing:
    a list of (seconds after start, on the satellite or not)."""

    def __init__(self, carriers, pointing):
        self.carriers = carriers
        self.pointing = pointing
        self.start = now()

    def dish_on(self, t):
        on = True
        for at, state in self.pointing:
            if t - self.start >= at:
                on = state
        return on

    def on_since(self, t):
        """When the dish last came onto the satellite, at or before t."""
        since = self.start
        on = True
        for at, state in self.pointing:
            if self.start + at > t:
                break
            if state and not on:
                since = self.start + at
            on = state
        return since if on else None

    def carrier_at(self, if_khz, lnb):
        """The carrier the LNB and switch put at this IF, if any."""
        if not lnb['powered']:
            return None
        lof = 10600 if lnb['tone'] else 9750
        for c in self.carriers:
            if c['port'] and c['port'] != lnb['port']:
                continue
            if c['pol'] != ('H' if lnb['v18'] else 'V'):
                continue
            if (c['mhz'] >= 11700) != lnb['tone']:
                continue
            if abs((c['mhz'] - lof) * 1000 - if_khz) <= c['capture_khz']:
                return c
        return None


class Events:
    def __init__(self, path):
        self.file = open(path, 'a', buffering=1) if path else None
        self.start = now()

    def __call__(self, text):
        line = '%.3f %s' % (now() - self.start, text)
        if self.file:
            self.file.write(line + '\n')
        else:
            print(line, flush=True)


class Ts2020:
    """The tuner: its PLL registers give the frequency it is tuned to, its
    gain registers what the driver reads as strength."""
    ADDRESS = 0x60

    def __init__(self):
        self.regs = [0] * 256
        self.regs[0x26] = 0x20
        self.input_level = lambda: -100.0  # dBm at the tuner's frequency

    def read(self, reg):
        if reg == 0x00:
            # ts2020_probe: powered (bit 0) it reads a TS2020's id.
            return 0x01 if self.regs[0x00] & 0x01 else 0x00
        if reg in (0x3D, 0x21):
            self.set_gain_for(self.input_level())
        return self.regs[reg]

    def write(self, reg, value):
        self.regs[reg] = value

    def frequency_khz(self):
        """ts2020_set_params: pll_n = regs 01..02 + 1024, div_ref = reg 03 + 8,
        the output divider 4 when reg 10 bit 4 is set."""
        pll_n = ((self.regs[0x01] & 0x0F) << 8 | self.regs[0x02]) + 1024
        div_ref = self.regs[0x03] + 8
        div_out = 4 if self.regs[0x10] & 0x10 else 2
        return pll_n * TS2020_XTAL_KHZ // div_ref // div_out

    def set_gain_for(self, level_dbm):
        """The AGC settles at the gains ts2020_read_tuner_gain turns into this
        level: -(g1 x 2.33 + g2 x 3.5 + 9.6 + 10) dB, g1 0..15, g2 0..13
        (the S660 gives no AGC voltage, so the driver takes 400 mV)."""
        need = -level_dbm * 1000 - 19600
        best = (15, 13)
        best_error = None
        for g1 in range(16):
            for g2 in range(14):
                error = abs(g1 * 2330 + g2 * 3500 - need)
                if best_error is None or error < best_error:
                    best, best_error = (g1, g2), error
        self.regs[0x3D] = best[0]
        self.regs[0x21] = best[1]


class Ds3000:
    """The demodulator, from what ds3000.c writes and reads."""
    ADDRESS = 0x68

    def __init__(self, sky, tuner, events, args):
        self.sky = sky
        self.tuner = tuner
        self.events = events
        self.regs = [0] * 256
        self.acquisition_s = args.acquisition_ms / 1000.0
        self.keeps_acquiring = args.keeps_acquiring == 'yes'
        self.give_up_s = args.give_up_ms / 1000.0
        # None: not yet set since the stick was plugged in.
        self.lnb = {'powered': None, 'v18': None, 'tone': False, 'port': 0}
        tuner.input_level = self.input_level
        self.tune_start = None
        self.system = None
        self.firmware_bytes = 0
        self.firmware_start = None
        self.locked_reported = False
        self.diseqc = []

    # What the driver set up at its last tune.
    def tuned_if_khz(self):
        raw = self.regs[0x5F] << 8 | self.regs[0x5E]
        if raw >= 0x8000:
            raw -= 0x10000
        offset_khz = raw * DS3000_SAMPLE_RATE_KHZ / 65536.0
        return self.tuner.frequency_khz() - offset_khz

    def symbol_rate_ks(self):
        return (self.regs[0x62] << 8 | self.regs[0x61]) * DS3000_SAMPLE_RATE_KHZ / 65536.0

    def carrier(self):
        if self.tune_start is None:
            return None
        c = self.sky.carrier_at(self.tuned_if_khz(), self.lnb)
        if c is None or c['system'] != self.system:
            return None
        # The chip's symbol rate recovery catches a few per cent.
        if abs(self.symbol_rate_ks() - c['sr']) > c['sr'] * 0.03:
            return None
        if c['modulation'] not in ('QPSK', '8PSK'):
            return None
        return c

    def locked(self):
        t = now()
        c = self.carrier()
        if c is None or not self.sky.dish_on(t):
            return None
        since = max(self.tune_start, self.sky.on_since(t))
        if not self.keeps_acquiring and since > self.tune_start + self.give_up_s:
            # The chip gave up before the signal came, or lost it and
            # does not search again: only a new tune starts it.
            return None
        if t - since < self.acquisition_s:
            return None
        return c

    def status_read(self, reg):
        c = self.locked()
        if c and not self.locked_reported:
            self.events('lock %s %d kHz %d kS/s after %.0f ms' % (
                self.system, self.tuned_if_khz(), self.symbol_rate_ks(),
                (now() - self.tune_start) * 1000))
        elif not c and self.locked_reported:
            self.events('lock lost')
        self.locked_reported = c is not None
        if reg == 0xD1:
            return 0x07 if c and self.system == 'S' else 0x00
        return 0x8F if c and self.system == 'S2' else 0x00

    def figures(self):
        """The C/N the chip measures: none without a lock."""
        c = self.locked()
        return c['cn'] if c else 0.0

    def input_level(self):
        """What the tuner's AGC sees: the carrier at its frequency whatever
        the demodulator makes of it, else only noise."""
        if not self.sky.dish_on(now()):
            return -100.0
        near = self.sky.carrier_at(self.tuner.frequency_khz(), self.lnb)
        return near['level'] if near else -100.0

    def read(self, reg):
        if reg == 0x00:
            return 0xE0  # ds3000_attach: (reg 0 & 0xfe) == 0xe0
        if reg == 0x01:
            return 0xC0
        if reg == 0x02:
            return 0x02
        if reg in (0xD1, 0x0D):
            return self.status_read(reg)
        if reg == 0xA1:
            return self.regs[0xA1] & ~0x40  # DiSEqC sent at once
        if reg == 0xFF:
            # ds3000_read_snr (DVB-S): reg / 8 indexes a table in dB x 2302.6.
            cn = self.figures()
            index = 0
            for i in range(1, 21):
                if DVBS_SNR_TAB[i - 1] * 10 // 23026 <= cn:
                    index = i
            return index * 8
        if reg in (0x8C, 0x8D, 0x8E):
            # ds3000_read_snr (DVB-S2): signal^2 / 2 / noise indexes a table
            # in dB x 1000.
            cn = self.figures()
            if cn <= 0:
                return 0
            ratio = 1
            for i in range(1, 81):
                if DVBS2_SNR_TAB[i - 1] // 1000 <= cn:
                    ratio = i
            signal_reading = 0x80
            noise = (signal_reading * signal_reading >> 1) // ratio
            if reg == 0x8E:
                return signal_reading
            if reg == 0x8C:
                return noise & 0x0F
            return (noise >> 4) & 0xFF
        return self.regs[reg]

    def write(self, reg, value):
        self.regs[reg] = value
        if reg == 0xB2 and value == 0x01:
            self.firmware_start = now()
        if reg == 0xB2 and value == 0x00 and self.firmware_bytes:
            # ds3000_load_firmware: 0xb2 = 1, the code to 0xb0, 0xb2 = 0.
            self.events('ds3000 firmware %d bytes in %.0f ms' % (
                self.firmware_bytes, (now() - self.firmware_start) * 1000))
            self.firmware_bytes = 0
        elif reg == 0xB2 and value == 0x00 and self.system is not None:
            # ds3000_set_frontend: "start ds3000 built-in uC" ends the tune.
            self.tune_start = now()
            self.locked_reported = False
            self.events('tune %s IF %d kHz %.0f kS/s LNB %s %s port %d' % (
                self.system, self.tuned_if_khz(), self.symbol_rate_ks(),
                '18V' if self.lnb['v18'] else '13V', 'tone' if self.lnb['tone'] else 'no tone',
                self.lnb['port']))
        if reg == 0x07 and value == 0x80:
            # Global reset at the start of a tune.
            self.tune_start = None
            self.system = None
        if reg == 0xFE:
            self.system = 'S' if (value & 0x3F) == 0x1B else 'S2'
        if reg == 0xA1:
            if (value & 0x07) == 0x07:
                # ds3000_send_diseqc_msg: the length in bits 3..5, the
                # message in 0xa3 on.
                length = ((value >> 3) & 0x07) + 1
                self.diseqc_message(self.regs[0xA3:0xA3 + length])
            elif value in (0x01, 0x02):
                self.events('burst %s' % ('A' if value == 0x02 else 'B'))
        if reg in (0xA1, 0xA2):
            self.set_tone()

    def set_tone(self):
        tone = not (self.regs[0xA2] & 0x80) and (self.regs[0xA1] & 0x07) == 0x04
        if tone != self.lnb['tone']:
            self.lnb['tone'] = tone
            self.events('tone %s' % ('on' if tone else 'off'))

    def diseqc_message(self, message):
        self.events('diseqc %s' % ' '.join('%02X' % b for b in message))
        # A committed switch: E0/E1 10 38 Fx, the port in bits 2..3.
        if len(message) == 4 and message[1] == 0x10 and message[2] == 0x38 and \
                message[0] in (0xE0, 0xE1):
            port = ((message[3] >> 2) & 0x03) + 1
            if port != self.lnb['port']:
                self.lnb['port'] = port
                self.events('switch port %d' % port)

    def firmware(self, data):
        self.firmware_bytes += len(data)


class Eeprom:
    ADDRESS = 0x50

    def __init__(self):
        self.data = bytearray(256)
        self.data[16:22] = bytes([0x00, 0x18, 0xBD, 0x5A, 0x66, 0x60])  # the MAC

    def read(self, reg):
        return self.data[reg & 0xFF]

    def write(self, reg, value):
        pass


class Bridge:
    """The FX2 and its vendor requests, as dw2102.c uses them for the S660."""

    VENDOR, PRODUCT = VENDOR, PRODUCT

    def __init__(self, demod, tuner, eeprom, events):
        self.demod = demod
        self.tuner = tuner
        self.eeprom = eeprom
        self.events = events
        self.pointer = (0, 0)  # the I2C address and register of the next read
        self.fx2_bytes = 0
        self.fx2_start = None

    def chip(self, address):
        if address == Ds3000.ADDRESS:
            return self.demod
        if address == Ts2020.ADDRESS:
            # Behind the demodulator's gate (ds3000_i2c_gate_ctrl: reg 03 0x12).
            return self.tuner if self.demod.regs[0x03] & 0x10 else None
        if address == Eeprom.ADDRESS:
            return self.eeprom
        return None

    def control(self, setup, data):
        """One control transfer: returns (status, data for IN)."""
        request_type, request, value, index, length = struct.unpack('<BBHHH', setup)
        if request_type & 0x60 == 0:
            return self.standard(request_type, request, value, length)
        if request == 0xA0:
            # FX2 firmware download: the CPU reset register 0xe600 (and
            # 0x7f92) and 64-byte blocks of code.
            if value in (0xE600, 0x7F92):
                if data[:1] == b'\x01' and self.fx2_start is None:
                    self.fx2_start = now()
                elif data[:1] == b'\x00' and self.fx2_start is not None and value == 0xE600:
                    self.events('fx2 firmware %d bytes in %.0f ms' % (
                        self.fx2_bytes, (now() - self.fx2_start) * 1000))
                    self.fx2_start = None
            else:
                self.fx2_bytes += len(data)
            return 0, b''
        if request == 0x8A:
            # LNB power (1), 13/18 V (3), LED (5), the adapter's setup (7).
            what, arg = data[0], data[1]
            lnb = self.demod.lnb
            if what == 1 and bool(arg) is not lnb['powered']:
                lnb['powered'] = bool(arg)
                self.events('lnb power %s' % ('on' if arg else 'off'))
            elif what == 3 and bool(arg) is not lnb['v18']:
                lnb['v18'] = bool(arg)
                self.events('lnb %s' % ('18V' if arg else '13V'))
            return 0, b''
        if request == 0x80:
            # I2C write: [len + 1, address << 1, register, bytes...].
            address = data[1] >> 1
            chip = self.chip(address)
            if chip is None:
                return 0, b''
            reg = data[2]
            if address == Ds3000.ADDRESS and reg == 0xB0:
                self.demod.firmware(data[3:])
                return 0, b''
            for i, byte in enumerate(data[3:]):
                chip.write((reg + i) & 0xFF, byte)
            return 0, b''
        if request == 0x90:
            # The register pointer before a read: [read length, address << 1, register].
            self.pointer = (data[1] >> 1, data[2] if len(data) > 2 else 0)
            return 0, b''
        if request == 0x91:
            address, reg = self.pointer
            chip = self.chip(address)
            out = bytes((chip.read((reg + i) & 0xFF) if chip else 0xFF) for i in range(length))
            return 0, out
        if request == 0xB8:
            # The remote control: no key.
            return 0, bytes([0xFF] * length)
        self.events('unknown vendor request %02x value %04x' % (request, value))
        return 0, bytes(length) if request_type & 0x80 else b''

    def standard(self, request_type, request, value, length):
        if request == 6:  # GET_DESCRIPTOR
            kind, number = value >> 8, value & 0xFF
            if kind == 1:
                return 0, device_descriptor(self.VENDOR, self.PRODUCT)[:length]
            if kind == 2:
                return 0, self.CONFIG_DESCRIPTOR[:length]
            if kind == 3 and number == 0:
                return 0, bytes([4, 3, 0x09, 0x04])[:length]
            return -EPIPE, b''
        if request == 0 and request_type & 0x80:  # GET_STATUS
            return 0, bytes(2)[:length]
        return 0, b''  # SET_CONFIGURATION, SET_INTERFACE, CLEAR_FEATURE

    def bulk(self, ep, direction, data, length):
        """A bulk transfer other than the stream's: (status, data for IN), or
        None to keep it waiting until the driver takes it back. The S660's
        driver sends nothing but the stream in bulk."""
        return None


def device_descriptor(vendor, product):
    return struct.pack('<BBHBBBBHHHBBBB', 18, 1, 0x0200, 0, 0, 0, 64, vendor, product, 0x0000, 0,
                       0, 0, 1)


def config_descriptor(endpoints):
    """One configuration, one vendor-class interface with these bulk
    endpoints (addresses)."""
    eps = b''.join(struct.pack('<BBBBHB', 7, 5, ep, 2, 512, 0) for ep in endpoints)
    interface = struct.pack('<BBBBBBBBB', 9, 4, 0, 0, len(endpoints), 0xFF, 0, 0, 0)
    return struct.pack('<BBHBBBBB', 9, 2, 9 + len(interface) + len(eps), 1, 1, 0, 0x80,
                       250) + interface + eps


# One interface: the bridge's generic bulk endpoint (0x81) and the transport
# stream (0x82), which is what the driver opens.
Bridge.CONFIG_DESCRIPTOR = config_descriptor((0x81, 0x82))


def read_exactly(sock, n):
    data = b''
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def serve(sock, bridge, events):
    """Answers the kernel until it lets go, or until the bridge asks to be
    plugged in again (replug_due: after a probe it made fail)."""
    pending = {}  # bulk IN transfers on the stream endpoint: seqnum -> ep
    stats = {'control': 0, 'control_s': 0.0, 'replug': False}
    replug_due = getattr(bridge, 'replug_due', None)
    while True:
        if replug_due is not None:
            ready, _, _ = select.select([sock], [], [], 0.25)
            if not ready and replug_due():
                stats['replug'] = True
                return stats
            if not ready:
                continue
        header = read_exactly(sock, 48)
        if header is None:
            events('the kernel closed the connection')
            return stats
        command, seqnum, devid, direction, ep = struct.unpack('>IIIII', header[:20])
        if command == CMD_UNLINK:
            (victim,) = struct.unpack('>I', header[20:24])
            status = -ECONNRESET if pending.pop(victim, None) is not None else 0
            sock.sendall(struct.pack('>IIIIIi', RET_UNLINK, seqnum, 0, 0, 0, status) + bytes(24))
            continue
        if command != CMD_SUBMIT:
            events('unknown USB/IP command %d' % command)
            return stats
        flags, length, start_frame, packets, interval = struct.unpack('>IiiiI', header[20:40])
        setup = header[40:48]
        data = b''
        if direction == DIR_OUT and length > 0:
            data = read_exactly(sock, length)
            if data is None:
                return stats
        if ep == 0:
            began = now()
            try:
                status, out = bridge.control(setup, data)
            except Exception as e:  # a model's fault: stall, but stay plugged in
                events('model error: %r' % e)
                status, out = -EPIPE, b''
            stats['control'] += 1
            stats['control_s'] += now() - began
            actual = len(out) if direction == DIR_IN else (length if status == 0 else 0)
            sock.sendall(struct.pack('>IIIIIiiiii', RET_SUBMIT, seqnum, 0, 0, 0, status, actual,
                                     start_frame, packets, 0) + bytes(8) +
                         (out if direction == DIR_IN else b''))
            continue
        answer = bridge.bulk(ep, direction, data, length)
        if answer is not None:
            status, out = answer
            actual = len(out) if direction == DIR_IN else (length if status == 0 else 0)
            sock.sendall(struct.pack('>IIIIIiiiii', RET_SUBMIT, seqnum, 0, 0, 0, status, actual,
                                     start_frame, packets, 0) + bytes(8) +
                         (out if direction == DIR_IN else b''))
            continue
        # The stream: no transport stream yet, so the transfers wait until
        # the driver takes them back.
        pending[seqnum] = ep


def parse_carrier(text):
    # MHz:pol:kS/s:system:modulation:fec:C/N dB[:level dBm[:port[:pilot on/off]]]
    f = text.split(':')
    return {
        'mhz': int(f[0]), 'pol': f[1], 'sr': int(f[2]), 'system': f[3], 'modulation': f[4],
        'fec': f[5], 'cn': float(f[6]), 'level': float(f[7]) if len(f) > 7 else -45.0,
        'port': int(f[8]) if len(f) > 8 else 0, 'capture_khz': 5000,
        'pilot': f[9] if len(f) > 9 else '',
    }


def parse_pointing(text):
    # "off@0,on@5.5": on or off the satellite from that second on.
    out = []
    for item in filter(None, text.split(',')):
        state, at = item.split('@')
        out.append((float(at), state == 'on'))
    return out


def s660(sky, events, args):
    tuner = Ts2020()
    return Bridge(Ds3000(sky, tuner, events, args), tuner, Eeprom(), events)


# The sticks this server can be: name -> a function of (sky, events, args)
# that makes the device, an object answering control(setup, data),
# bulk(ep, direction, data, length) and descriptors for its VENDOR and
# PRODUCT. A stick on another bridge or with other chips adds itself here.
STICKS = {'s660': s660}
import stick_cx24116  # noqa: E402 (adds itself to STICKS)
import stick_m88ds3103  # noqa: E402,F401 (adds itself to STICKS)
import stick_stv0299  # noqa: E402,F401 (adds itself to STICKS)


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--carrier', action='append', default=[], type=parse_carrier)
    p.add_argument('--pointing', default='', type=parse_pointing)
    p.add_argument('--acquisition-ms', type=float, default=100.0)
    p.add_argument('--keeps-acquiring', choices=('yes', 'no'), default='yes')
    p.add_argument('--give-up-ms', type=float, default=300.0)
    p.add_argument('--events', default='')
    p.add_argument('--vhci', default='/sys/devices/platform/vhci_hcd.0')
    p.add_argument('--port', type=int, default=0)
    p.add_argument('--stick', choices=sorted(STICKS), default='s660')
    stick_cx24116.add_arguments(p)
    stick_stv0299.add_arguments(p)
    # A stick whose driver cannot let go of it (dw2102_disconnect on a DW2104
    # or a DW2102)
    # stays plugged in from one scenario to the next: SIGHUP takes a new sky,
    # model parameters and events file from this file, one argument a line.
    p.add_argument('--control', default='')
    args = p.parse_args()

    events = Events(args.events)
    sky = Sky(args.carrier, args.pointing)
    bridge = STICKS[args.stick](sky, events, args)

    def attach():
        # A TCP connection over loopback, as between usbip hosts.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(('127.0.0.1', 0))
        listener.listen(1)
        theirs = socket.create_connection(listener.getsockname())
        ours, _ = listener.accept()
        listener.close()
        for s in (ours, theirs):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        devid = (1 << 16) | 2
        # Right after a detach the port may still be on its way out (vhci
        # tears it down in its event thread: EBUSY, or EINVAL while in use).
        for attempt in range(80):
            try:
                with open(os.path.join(args.vhci, 'attach'), 'w') as f:
                    f.write('%d %d %d %d' % (args.port, theirs.fileno(), devid, USB_SPEED_HIGH))
                break
            except OSError as e:
                if e.errno not in (errno.EBUSY, errno.EINVAL) or attempt == 79:
                    events('attach failed: %s' % e)
                    raise
                time.sleep(0.1)
        theirs.close()
        events('attached on vhci port %d' % args.port)
        return ours

    ours = attach()

    def detach(signum, frame):
        # As when the stick is pulled: the kernel sees the device go.
        try:
            with open(os.path.join(args.vhci, 'detach'), 'w') as f:
                f.write('%d' % args.port)
        except OSError as e:
            events('detach failed: %s' % e)
        events('detached')
        sys.exit(0)

    signal.signal(signal.SIGTERM, detach)

    def reconfigure(signum, frame):
        with open(args.control) as f:
            new = p.parse_args([line for line in f.read().split('\n') if line])
        events.file = open(new.events, 'a', buffering=1) if new.events else None
        events.start = now()
        sky.carriers, sky.pointing, sky.start = new.carrier, new.pointing, now()
        bridge.demod.configure(new)
        events('reconfigured')

    if args.control:
        signal.signal(signal.SIGHUP, reconfigure)

    def point(on):
        def handler(signum, frame):
            sky.pointing.append((now() - sky.start, on))
            events('dish %s the satellite' % ('on' if on else 'off'))
        return handler

    # The person at the dish: SIGUSR1 brings it onto the satellite, SIGUSR2
    # takes it away.
    signal.signal(signal.SIGUSR1, point(True))
    signal.signal(signal.SIGUSR2, point(False))
    stats = serve(ours, bridge, events)
    while stats['replug']:
        # No driver holds the device (its probe failed): out and in again.
        try:
            with open(os.path.join(args.vhci, 'detach'), 'w') as f:
                f.write('%d' % args.port)
        except OSError as e:
            events('detach failed: %s' % e)
        ours.close()
        events('unplugged and plugged in again')
        ours = attach()
        stats = serve(ours, bridge, events)
    if stats['control']:
        events('%d control transfers, %.2f ms each in the model' % (
            stats['control'], stats['control_s'] * 1000 / stats['control']))


if __name__ == '__main__':
    main()
