// The VST 2.4 interface declarations as JUCE's host sees them: inside namespace Vst2, so our raw calls and
// JUCE's hosting code name the same types.
#pragma once

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2
