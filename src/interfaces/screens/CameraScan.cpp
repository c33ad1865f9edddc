#include "interfaces/screens/CameraScan.h"

CameraScan::CameraScan() {}
