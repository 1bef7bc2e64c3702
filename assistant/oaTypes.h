// Event types of the assistant's units.
#pragma once

#include "vcl/Object.h"

#include <cstdint>
#include <functional>

typedef uint32_t Cardinal;

using TNotifyEvent = std::function<void(vcl::TObject* Sender)>;
using TPlayEvent = std::function<void(vcl::TObject* Sender, Cardinal RequestID)>;
using TIdleEvent = std::function<void(vcl::TObject* Sender, int Level, bool& Handled)>;

// A uniformly random number from 0 to Range - 1 (0 when Range is 0). Each
// thread draws from its own generator, seeded from the clock.
unsigned Random(unsigned Range);
