// Tone generator for this file's processor class.
#include "core/tone_class.inc"
