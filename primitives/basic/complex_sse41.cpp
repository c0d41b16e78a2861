// Complex products and multiply-accumulate, class 4 (its subtract is the class 0-1 one).
#include "basic/complex_products_class.inc"
