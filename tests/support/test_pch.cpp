// Carries the tests' precompiled headers (test_pch.h), which every test program reuses.
