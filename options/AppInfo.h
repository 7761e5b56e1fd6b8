// SPDX-License-Identifier: MIT
#pragma once

// The application title: shown in window captions and naming the per-user settings folder.
inline constexpr const char* ApplicationTitle = "Unslant GUI";

// Name of the settings file in the settings folder.
inline constexpr const char* SettingsFileName = "unslantgui.ini";
