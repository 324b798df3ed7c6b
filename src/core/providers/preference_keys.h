#pragma once

// Every key of the local preference store. Each key is written only with its own kind of value.
namespace kelvo::preferencekeys {

inline constexpr char startKey[] = "startKey";                     // text: a hot-key name
inline constexpr char endKey[] = "endKey";                         // text: a hot-key name
inline constexpr char insertKey[] = "insertKey";                   // text: a hot-key name
inline constexpr char numpadEnabled[] = "numpadEnabled";           // flag; never written by the app
inline constexpr char selectedMicrophoneId[] = "selectedMicrophoneId"; // text: an input device's id
inline constexpr char silenceThreshold[] = "silenceThreshold";     // real: decibels
inline constexpr char themeMode[] = "themeMode";                   // text: "system", "light" or "dark"
inline constexpr char deviceId[] = "deviceId";                     // text: a version-4 UUID, made once

} // namespace kelvo::preferencekeys
