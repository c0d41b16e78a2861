// The direct-form-I section and filter of this processor-class group.
#include "iir/iir_df1_class.inc"
