// Button captions of the assistant's balloon; an ampersand marks the access key.
#pragma once

// Indexed 0 to 10. Four captions (Cancel, All, No To All and Yes To All) have no ampersand, and so
// no access key.
inline constexpr const char* MsgDlgButtonCaptions[11] = {"&Yes",  "&No", "&OK",       "Cancel",     "&Abort", "&Retry",
                                                         "&Ignore", "All", "No To All", "Yes To All", "&Help"};
inline constexpr const char* TipsDlgButtonCaptions[3] = {"Close", "&Next", "&Back"};
// Close and the two "See" captions have no access key.
inline constexpr const char* GuideDlgButtonCaptions[6] = {"Close",   "&Options",         "&Tips",
                                                          "&Search", "See previous...", "See more..."};
inline constexpr const char* HintDlgButtonCaptions[3] = {"&OK", "See previous...", "See more..."};
inline constexpr const char* InputDlgButtonCaptions[2] = {"&OK", "Cancel"};
