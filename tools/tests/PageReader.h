// The report page's data read back by a reader of the tests' own (the page's
// script is the other), for the tests of the page.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The page's data as one JSON value, from its header and its blocks: the
// components as [identifier, name, reference or -1, [children], position or
// 0 for the identity], the references and documents as objects (a
// reference with "box", six numbers or null, where the page holds boxes, and
// "mesh", {"vertices": [[x, y, z]...], "triangles": [[a, b, c]...]}, where
// it holds one for it), each parts list's rows as [ref, parentRef or null,
// level, item, quantity, assembly (1 or 0)] and its attribute columns left
// to the page. Failures are reported as the test's.
nlohmann::json PageData(const std::string& page);
