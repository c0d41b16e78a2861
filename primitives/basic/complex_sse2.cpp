// Complex products and multiply-accumulate, classes 0 and 1.
#include "basic/complex_products_class.inc"
