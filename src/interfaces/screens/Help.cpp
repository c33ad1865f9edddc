#include "interfaces/screens/Help.h"

Help::Help() {}
