// Windows virtual-key codes: the game's key numbers. The settings files store the bindings
// as these values and the key names are written for them; the window layer maps its events
// onto them. Letters and digits are their upper-case ASCII codes ('A', '7').
#pragma once

enum VirtualKey : int {
    kKeyBackspace = 0x08,
    kKeyTab = 0x09,
    kKeyEnter = 0x0D,
    kKeyShift = 0x10,
    kKeyControl = 0x11,
    kKeyAlt = 0x12,
    kKeyEscape = 0x1B,
    kKeySpace = 0x20,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyDelete = 0x2E,
    kKeyWindowsLeft = 0x5B,
    kKeyWindowsRight = 0x5C,
    kKeyF1 = 0x70,
    kKeyF11 = 0x7A,
    kKeyF12 = 0x7B,
    kKeyOpenBracket = 0xDB,   // [ on a US layout
    kKeyCloseBracket = 0xDD,  // ]
};

// The key of a letter or digit, written as its character: letterKey('W').
constexpr int letterKey(char c) { return static_cast<unsigned char>(c); }
