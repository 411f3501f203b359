/*
 * Rebuilds the registry of item classes in one call, from the descriptor that each kind hands out
 * through its static Class().
 */
#include "items/ItemClasses.h"

#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "items/ScanProductsList.h"

void RegisterScanProductClasses() {
  // Must come before the loop: it starts the list afresh, so a later call would drop the classes
  // just registered.
  CreateScanProductClasses();
  for (const TScanProductClass* Class :
       {&TFileProduct::Class(), &THostsScanProduct::Class(), &TNStartupScanProduct::Class(), &TFolderProduct::Class(),
        &TRegKeyProduct::Class(), &TRegValueProduct::Class(), &TRegIntDataProduct::Class(),
        &TRegStrDataProduct::Class(), &TRegMultiStrDataProduct::Class(), &TCookieProduct::Class()})
    RegisterScanProductClass(*Class);
}
