// Template definitions of the record reader (included by json/json.h).
#pragma once
