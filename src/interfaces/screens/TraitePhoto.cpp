#include "interfaces/screens/TraitePhoto.h"

TraitePhoto::TraitePhoto() {}
