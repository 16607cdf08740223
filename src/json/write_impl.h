// Template definitions of the record writer (included by json/json.h).
#pragma once
