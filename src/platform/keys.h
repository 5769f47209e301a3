#pragma once
// Key values delivered to keyPressed/keyReleased: printable characters as
// their character code (lower case unless Shift is held), other keys as the
// codes below.

namespace sorvane {

constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 127;
constexpr int kKeyF1 = 257;  // F1..F12 are kKeyF1 + 0..11
constexpr int kKeyLeft = 356;
constexpr int kKeyUp = 357;
constexpr int kKeyRight = 358;
constexpr int kKeyDown = 359;
constexpr int kKeyPageUp = 360;
constexpr int kKeyPageDown = 361;
constexpr int kKeyHome = 362;
constexpr int kKeyEnd = 363;
constexpr int kKeyInsert = 364;

}  // namespace sorvane
