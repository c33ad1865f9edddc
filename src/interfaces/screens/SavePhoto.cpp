#include "interfaces/screens/SavePhoto.h"

SavePhoto::SavePhoto() {}
