// Ending a site's connections. No connection is opened yet, so there is
// nothing to close or join; the connection code replaces this definition.
#include "QV_cUserInfo.h"

void QV_cUserInfo::DisConnect(int /*conn*/) {}
