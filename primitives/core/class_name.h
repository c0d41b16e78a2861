// Builds the name of a per-class function from its base and the class tag of the file being compiled:
// VP_CLASS_NAME(vp_copy_f32) is vp_copy_f32_sse2 in a *_sse2.cpp file.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#define VPK_PASTE_TAG2(base, tag) base##_##tag
#define VPK_PASTE_TAG(base, tag) VPK_PASTE_TAG2(base, tag)
#define VP_CLASS_NAME(base) VPK_PASTE_TAG(base, VP_CLASS_NS)
