#include "QV_cUserDB.h"

QV_cUserDB::QV_cUserDB() { LoadStatusBitmaps(); }

QV_cUserDB::~QV_cUserDB() = default;
