/*
 * Defines the interface's trivial members and its factory, which alone ties clients to the
 * implementation class without showing it in the header.
 */
#include "VEKPexXMLLoader.h"

#include "VEKPexNew.h"
#include "VEKPexXMLLoaderImpl.h"

VEKPexXMLLoader::VEKPexXMLLoader() = default;
VEKPexXMLLoader::VEKPexXMLLoader(const VEKPexXMLLoader&) = default;
VEKPexXMLLoader& VEKPexXMLLoader::operator=(const VEKPexXMLLoader&) { return *this; }
VEKPexXMLLoader::~VEKPexXMLLoader() = default;

VEKPexXMLLoader* VEKPexXMLLoader::GetXMLLoaderInstance() { return VEKPexNew<VEKPexXMLLoaderImpl>(); }
