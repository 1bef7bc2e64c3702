// What the remote's keys are called and what they do in each application:
// the label printed on the key, and per application (Tessivar, Ostavio,
// Cardulo, Melbrin) a name and a short text. An application that does not
// list a key has no entry for it (empty name).
#pragma once

namespace kmassets {

struct TKeyUse {
    const char* Name;
    const char* Text;
};

struct TKeyTexts {
    const char* Label;  // on the picture; "" for a drawn symbol
    TKeyUse Use[4];     // Tessivar, Ostavio, Cardulo, Melbrin
};

// Index 0 is position 1.
extern const TKeyTexts KeyTexts[53];

}  // namespace kmassets
