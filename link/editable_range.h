#pragma once

// What an operator may enter for a setting: the window's fields hold no more, a settings file allows no
// more, and zorvik-cli names a value the unit holds beyond them.
namespace zorvik {

constexpr int kMinSettingValue = 0;
constexpr int kMaxSettingValue = 4096;
constexpr int kMinFrequencyCode = 2;
constexpr int kMaxFrequencyCode = 100;

}  // namespace zorvik
