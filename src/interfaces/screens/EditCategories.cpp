#include "interfaces/screens/EditCategories.h"

EditCategories::EditCategories() {}
