// The one implementation of VEKPexData.
#pragma once

#include "VEKPexData.h"

// Keeps its own copies of two texts, set at construction and not changed afterwards. GetValues
// copies both out in one call and always gives true.
class VEKPexDataImpl final : public VEKPexData {
 public:
  VEKPexDataImpl(const VEKUnicodeString& data_, const VEKUnicodeString& application_)
      : data(data_), application(application_) {}
  bool GetValues(VEKUnicodeString& dataOut, VEKUnicodeString& applicationOut) const override {
    dataOut = data;
    applicationOut = application;
    return true;
  }

 private:
  VEKUnicodeString data;
  VEKUnicodeString application;
};
