#include "statiques/MaterialDesignIcons.h"

void MaterialDesignIcons::registerFont() {}
