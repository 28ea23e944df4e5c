/*
 * Defines the identifiers of the export interfaces and the function that registers each one's
 * meta-object on first use, with VEKBaseUnknown as base.
 */
#include "VEKExportInterfaces.h"

const VEKIID IID_VEKICreateInstance = {"VEKICreateInstance"};
const VEKIID IID_VEKIExportProductStructure = {"VEKIExportProductStructure"};
const VEKIID IID_VEKIExportDocumentLinks = {"VEKIExportDocumentLinks"};
const VEKIID IID_VEKIExportTechObject = {"VEKIExportTechObject"};
const VEKIID IID_VEKITXIPersistent = {"VEKITXIPersistent"};

// The identifier and the registered name come from the same token, so they stay in step. The
// base's MetaObject runs as an argument, before the registry's mutex is taken; that mutex cannot
// be locked twice by one thread.
#define VEK_INTERFACE_META(name)                                                          \
  const VEKMetaClass* name::MetaObject() {                                                \
    static const VEKMetaClass* meta = fct_RetrieveInterfaceMetaObject(                    \
        IID_##name, #name, TypeOfClass_Interface, VEKBaseUnknown::MetaObject());          \
    return meta;                                                                          \
  }

VEK_INTERFACE_META(VEKICreateInstance)
VEK_INTERFACE_META(VEKITXIPersistent)
VEK_INTERFACE_META(VEKIExportDocumentLinks)
VEK_INTERFACE_META(VEKIExportProductStructure)
VEK_INTERFACE_META(VEKIExportTechObject)
