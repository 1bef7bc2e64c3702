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

namespace vcl {
class TControl;
}

using TTopicClickEvent = std::function<void(vcl::TObject* Sender, int TopicID)>;
using TCustomLabelEvent = std::function<void(vcl::TObject* Sender, vcl::TControl* TheLabel)>;

// The type of the component's design-time About entry; it has no behaviour.
class TAboutMe : public vcl::TObject {};
