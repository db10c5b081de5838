// Every page test: waits on the page (findBy*, waitFor of Testing Library) get a limit far above
// what they need, so that a loaded machine only makes them slower.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 30_000 });
