// A module that exports one function beside the VST 2.4 entry points: the export check must name it.
#define KQ_EXPORT extern "C" __attribute__((visibility("default")))

KQ_EXPORT void* VSTPluginMain(void*)
{
    return nullptr;
}

KQ_EXPORT void* mainEntry(void* host) asm("main");
KQ_EXPORT void* mainEntry(void* host)
{
    return VSTPluginMain(host);
}

KQ_EXPORT int kqPlantedExport()
{
    return 1;
}
