// Tone generator for this file's processor class.
#include "basic/tone_class.inc"
