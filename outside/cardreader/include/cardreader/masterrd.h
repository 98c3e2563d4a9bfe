// The card reader's library: the rf_* calls a window uses to find a contactless card on the
// reader at serial port n and read its serial number. Every call returns 0 on success.
//
// The reader speaks our framed protocol (frame.h) over a 9600-baud line; each exchange waits
// a short time for its answer, so a mute, garbled or unplugged line ends well inside the
// dealer's 500 ms card poll: a failed rf_init_com is "port failure", a failed request,
// anticollision or selection "no card".
#pragma once

#include <cstdint>

extern "C" {

// Opens (or reopens) the device of port `port` (see SetPortDevice) at `baud` and checks that a
// reader answers on it.
int rf_init_com(int port, long baud);
// Asks for a card in the field; mode 0x52 asks for all cards. *cardType receives the card type.
int rf_request(std::uint16_t icdev, std::uint8_t mode, std::uint16_t* cardType);
// Chooses one card and returns its serial into `serial` (room for at least 10 bytes) and its
// length into *length. `bcnt` is kept for the interface.
int rf_anticoll(std::uint16_t icdev, std::uint8_t bcnt, std::uint8_t* serial, std::uint8_t* length);
// Sounds the reader's beeper for `msec` tens of milliseconds.
int rf_beep(std::uint16_t icdev, std::uint8_t msec);
// Selects the card with `serial` (its first `length` bytes); *size receives the card's size answer.
int rf_select(std::uint16_t icdev, const std::uint8_t* serial, std::uint8_t length, std::uint8_t* size);
// Closes the port; harmless when none is open.
int rf_ClosePort();

}  // extern "C"
