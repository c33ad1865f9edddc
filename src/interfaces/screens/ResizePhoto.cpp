#include "interfaces/screens/ResizePhoto.h"

ResizePhoto::ResizePhoto() {}
