// JSON of the parts of a ModelSnapshot that several commands print.
#pragma once

#include <vector>

#include "ebomkit/JsonWriter.h"
#include "ebomkit/ModelSnapshot.h"

namespace ebomkit {

// "attributes": [{"name", "value", "type"}, ...]
inline void WriteAttributesJson(const std::vector<ebom::Attribute>& attributes, JsonWriter& json) {
  json.Key("attributes");
  json.BeginArray();
  for (const ebom::Attribute& a : attributes) {
    json.BeginObject();
    json.Field("name", a.name);
    json.Field("value", a.value);
    json.Field("type", a.type);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace ebomkit
