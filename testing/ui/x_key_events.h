#pragma once

namespace ferrin::testing
{
// Sends a key's press and then its release to a window as the X server would deliver them, from a
// connection of its own: for keys the framework sees only as a change of key state (the Menu key),
// which no call into the framework can play. The window is a peer's native handle; the key is an X
// keysym (0xff67 Menu). Returns once the server has delivered both; false without a display or
// when the display's keyboard has no such key.
bool sendXKeyPressAndRelease (unsigned long window, unsigned long keysym);

constexpr unsigned long menuKeySym = 0xff67;
} // namespace ferrin::testing
