// Plays the CAD host for `ebom export`: finds the export component by its type
// name through the host dictionary, creates it through its VEKICreateInstance
// creator and drives it only through the five host interfaces, in this order:
//   1. BeginLinkExport; the document tree (AddAssemblyDocument,
//      AddPartDocument, EndAssemblyDocument); EndLinkExport. First, because
//      an assembly document opens a level for its entries only when it is new.
//   2. BeginProductStructure; the top product and every instance depth first
//      (AddAssembly ... EndAssembly, AddPart, AddCoordinateSystem), the first
//      instance of each reference followed by that reference's document
//      attributes, product attributes and representation files;
//      EndProductStructure.
//   3. BeginLinkExport; the issued documents (AddIssuedDocument with their
//      document attributes); the source keys of the tree (the document found
//      again, then SetDocumentSource), which steps 2 and 3 would otherwise
//      replace with default keys; EndLinkExport.
//   4. The technological objects, into the export document or, with a tech
//      file, into a document of their own that is saved to that file.
//   5. Save.
// Every result is checked; the first failure stops the export with a
// ToolError naming the operation, its result and the JSON pointer of the entry
// that caused it. Nothing is written before Save except the tech file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ebomkit/KitApi.h"
#include "ebomkit/ProductDescription.h"

namespace ebomkit {

class EBOMKIT_API ExportDriver {
 public:
  struct Options {
    std::string output;                   // the export file, passed to Save
    std::optional<std::string> techFile;  // a separate file for the technological objects
    bool appendTech = false;              // load the tech file and add to it
    // Called after each instance is sent, with the instances sent so far and
    // the instances of the whole expanded product.
    std::function<void(long done, long total)> progress;
  };

  // productFile names the JSON file in messages.
  // What the export wrote: the elements of each kind in the files.
  struct Summary {
    long instances = 0;         // the Root and every Child
    long references = 0;        // "Reference" elements
    long documents = 0;         // "Document" elements
    long techObjects = 0;       // "AppObject" elements added, in the export file or the tech file
  };

  static Summary Run(const ProductDescription& product, const Options& options, const std::string& productFile);
  // The same for a product that the export may take apart as it goes: the
  // records of a reference are released once they have been sent for the
  // last time (its attributes and representations after its first instance,
  // its instances after its last), so that the product's records do not
  // stay beside the component's own growing memory until Save.
  static Summary Run(ProductDescription&& product, const Options& options, const std::string& productFile);
};

}  // namespace ebomkit
