// Uses the installed module the way client code does: the export component is
// registered once the module is loaded, and the loader, the XML server and the
// data file generator can be created. Exit status 0 when all of them work.
// Built twice by the package test: with find_package(EBOM) and with
// pkg-config (ebom.pc).
#include <cstdio>

#include <ebom/VEKComponentModel.h>
#include <ebom/VEKExportInterfaces.h>
#include <ebom/VEKOrbXMLDataFileGeneration.h>
#include <ebom/VEKPexXMLLoader.h>
#include <ebom/VEKXmlServer.h>

int main() {
  VEKPexXMLLoader* loader = VEKPexXMLLoader::GetXMLLoaderInstance();
  if (!loader) return std::puts("no loader"), 1;
  delete loader;
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  if (!server) return std::puts("no XML server"), 1;
  server->Release();
  VEKOrbXMLDataFileGeneration generator;
  if (generator.CreateDocument() != 0) return std::puts("no data file document"), 1;
  const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
  if (!meta || !VEKDictionary::FindCreator(meta, IID_VEKICreateInstance)) {
    return std::puts("the export component is not registered"), 1;
  }
  std::puts("package client: ok");
  return 0;
}
