#include "interfaces/screens/Landing.h"

Landing::Landing() {}
