// The one implementation of VEKPexComponent.
#pragma once

#include <memory>

#include "VEKPexComponent.h"
#include "VEKPexHeldText.h"
#include "VEKPexPointerListImpl.h"

// Identity position: linear part 1,0,0, 0,1,0, 0,0,1, translation 0,0,0.
extern const double kVEKPexIdentityPosition[12];

// Made by the loader in its arena (see VEKPexXMLLoaderImpl::AddComponent):
// the Identifier and the Name as read lie there too. A Name set later is
// the component's own.
class VEKPexComponentImpl final : public VEKPexComponent {
 public:
  // A null position gives the identity.
  VEKPexComponentImpl(VEKPexArenaText identifier, VEKPexArenaText name, const double* position);
  ~VEKPexComponentImpl() override;
  bool GetName(VEKUnicodeString& out) const override;
  bool SetName(const VEKUnicodeString& text) override;
  bool GetIdentifier(VEKUnicodeString& out) const override;
  bool GetPosition(double out[12]) const override;
  bool SetPosition(const double in[12]) override;
  bool SetReference(VEKPexReference* reference) override;
  bool NoOp() override;
  bool GetReference(VEKPexReference** out) const override;
  int GetChildCount() const override;
  bool AddChild(VEKPexComponent* child) override;
  bool RemoveChild(VEKPexComponent* child) override;
  bool GetChildren(VEKPexComponentList** out) override;

 private:
  double position[12];
  const VEKPexArenaText identifier;
  VEKPexHeldText name;
  // The list of children, made when the first child is added or the list is
  // asked for (most components of a product are leaves); null when no memory
  // was left.
  VEKPexComponentListImpl* Children();

  VEKPexReference* reference = nullptr;
  std::unique_ptr<VEKPexComponentListImpl> children;
};
