#!/usr/bin/env python3
"""A fake input device tree for the evdev backend, and recorded events for it.

  evdev_fake.py tree ROOT NAME:KIND...   makes ROOT/dev (FIFOs) and ROOT/sys, as
                                         CLACKMOOR_EVDEV_DIR and CLACKMOOR_SYSFS_INPUT
                                         read them; KIND is keyboard, mouse or touchpad
  evdev_fake.py keys FIFO N              N key presses and releases (A, S, D … in turn)
  evdev_fake.py clicks FIFO N            N left clicks, and a wheel turn that counts nothing
  evdev_fake.py move FIFO DX DY STEPS    STEPS relative moves of DX, DY counts
  evdev_fake.py hotkey FIFO LETTER       Ctrl+Alt+LETTER pressed and released
  evdev_fake.py repeat FIFO N            one press of A, N auto-repeats, the release
  evdev_fake.py stream FIFO HZ SECONDS   a mouse reporting HZ times a second (REL_X,
                                         REL_Y, SYN_REPORT), written every millisecond
"""
import os
import struct
import sys
import time

EV_SYN, EV_KEY, EV_REL, EV_ABS = 0, 1, 2, 3
KEY = {'a': 30, 's': 31, 'd': 32, 'f': 33, 'h': 35, 'ctrl': 29, 'alt': 56}
LETTERS = [16, 17, 18, 19, 30, 31, 32, 44, 45, 46]
BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_TOUCH, BTN_TOOL_FINGER = 0x110, 0x111, 0x112, 0x14A, 0x145
REL_X, REL_Y, REL_WHEEL = 0, 1, 8


def bits(*numbers):
    words = [0]
    for n in numbers:
        while n // 64 >= len(words):
            words.append(0)
        words[n // 64] |= 1 << (n % 64)
    return ' '.join('%x' % w for w in reversed(words))


CAPS = {
    'keyboard': (bits(EV_SYN, EV_KEY, 4, 17, 20), bits(1, 29, 56, 57, *range(16, 26), *range(30, 39), *range(44, 51)), '0', '0'),
    'mouse': (bits(EV_SYN, EV_KEY, EV_REL), bits(BTN_LEFT, BTN_RIGHT, BTN_MIDDLE), bits(REL_X, REL_Y, REL_WHEEL), '0'),
    'touchpad': (bits(EV_SYN, EV_KEY, EV_ABS), bits(BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH), '0', bits(0, 1)),
}


def tree(root, devices):
    os.makedirs(os.path.join(root, 'dev'), exist_ok=True)
    for spec in devices:
        name, kind = spec.split(':')
        device = os.path.join(root, 'sys', 'devices', 'platform', 'input-' + name)
        os.makedirs(os.path.join(device, 'capabilities'), exist_ok=True)
        with open(os.path.join(device, 'name'), 'w') as f:
            f.write('fake %s\n' % kind)
        for field, text in zip(('ev', 'key', 'rel', 'abs'), CAPS[kind]):
            with open(os.path.join(device, 'capabilities', field), 'w') as f:
                f.write(text + '\n')
        os.makedirs(os.path.join(root, 'sys', name), exist_ok=True)
        link = os.path.join(root, 'sys', name, 'device')
        if not os.path.islink(link):
            os.symlink(device, link)
        node = os.path.join(root, 'dev', name)
        if not os.path.exists(node):
            os.mkfifo(node, 0o600)


def event(kind, code, value):
    return struct.pack('llHHi', 0, 0, kind, code, value)


SYN = event(EV_SYN, 0, 0)


def write(fifo, data):
    fd = os.open(fifo, os.O_WRONLY)
    try:
        while data:
            data = data[os.write(fd, data):]
    finally:
        os.close(fd)


def main(argv):
    what = argv[1]
    if what == 'tree':
        tree(argv[2], argv[3:])
        return
    fifo, data = argv[2], b''
    if what == 'keys':
        for i in range(int(argv[3])):
            code = LETTERS[i % len(LETTERS)]
            data += event(EV_KEY, code, 1) + SYN + event(EV_KEY, code, 0) + SYN
    elif what == 'clicks':
        for _ in range(int(argv[3])):
            data += event(EV_KEY, BTN_LEFT, 1) + SYN + event(EV_KEY, BTN_LEFT, 0) + SYN
        data += event(EV_REL, REL_WHEEL, 1) + SYN
    elif what == 'move':
        dx, dy, steps = int(argv[3]), int(argv[4]), int(argv[5])
        data = (event(EV_REL, REL_X, dx) + event(EV_REL, REL_Y, dy) + SYN) * steps
    elif what == 'hotkey':
        ctrl, alt, key = KEY['ctrl'], KEY['alt'], KEY[argv[3].lower()]
        data = (event(EV_KEY, ctrl, 1) + event(EV_KEY, alt, 1) + SYN + event(EV_KEY, key, 1) + SYN +
                event(EV_KEY, key, 0) + event(EV_KEY, alt, 0) + event(EV_KEY, ctrl, 0) + SYN)
    elif what == 'repeat':
        data = event(EV_KEY, KEY['a'], 1) + SYN + (event(EV_KEY, KEY['a'], 2) + SYN) * int(argv[3])
        data += event(EV_KEY, KEY['a'], 0) + SYN
    elif what == 'stream':
        stream(fifo, int(argv[3]), float(argv[4]))
        return
    else:
        sys.exit(__doc__)
    write(fifo, data)


def stream(fifo, hz, seconds):
    batch = (event(EV_REL, REL_X, 3) + event(EV_REL, REL_Y, 4) + SYN) * (hz // 1000)
    fd = os.open(fifo, os.O_WRONLY)
    start = time.monotonic()
    ms = 0
    while ms < seconds * 1000:
        os.write(fd, batch)
        ms += 1
        delay = start + ms / 1000 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    os.close(fd)
    print(ms * (hz // 1000))


if __name__ == '__main__':
    main(sys.argv)
