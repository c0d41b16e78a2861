// Complex products and multiply-accumulate, classes 2 and 3.
#include "basic/complex_products_class.inc"
