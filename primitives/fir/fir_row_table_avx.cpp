// The row-table direct-form FIR kernel of class 5.
#include "fir/fir_row_table_class.inc"
