// Placeholder translation unit for a processor class that has no kernels yet.
#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif
namespace vpk::VP_CLASS_NS
{
}
