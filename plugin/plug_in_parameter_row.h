// What the host and the editor need of one plug-in parameter, in one row: the engine parameter it stands for,
// the name hosts store automation under, the unit of its value text, the engine's range, the step of its
// controls and how the host's 0..1 maps onto the range. The value text follows from step and range: "On" or
// "Off" where the step is as wide as the range (a switch), otherwise the value with two decimals; then a
// blank and the unit. No framework types, so a product declares its rows as constant data.
#pragma once

enum MappingMode
{
    linearMapping = 0,
    logarithmicMapping = 1
};

struct PlugInParameterRow
{
    int dspIndex;
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
    float interval;
    MappingMode mapping = linearMapping;
};
