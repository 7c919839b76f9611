#include "rules/container.h"

MYDATA container;
std::mutex containerLock;
