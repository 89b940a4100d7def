#pragma once
// Fixed when the program is built; there is no run-time setting, except that
// the demo build reads its sample service's address from beside itself. Each
// program links the values of its own build (BuildSettings.cpp.in), so one
// compiled main serves every build of it.
extern const char* const CatalogueHost;
extern const char* const ResourceHost;
// The certificate bundle's file name, without a folder: it ships with the
// program (CaBundlePlace.h); empty for none.
extern const char* const CaBundle;
extern const bool ServiceBesideProgram;
